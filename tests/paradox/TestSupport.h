// Helpers shared by the Paradox tests: a scratch folder that cleans up after itself, the path of
// the shared sample tables, and a whole table read into memory (fine for the small tables here).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/paradox/ParadoxTable.h"

namespace classement::paradox::testing {

class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("classement-paradox-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::filesystem::path RealData() {
  return std::filesystem::path(CLASSEMENT_REALDATA_DIR) / "paradox";
}

// Skips the calling test when the shared sample tables are not on this machine.
#define SKIP_WITHOUT_REALDATA()                                                   \
  if (!std::filesystem::is_directory(::classement::paradox::testing::RealData())) \
  GTEST_SKIP() << "no sample tables at " << ::classement::paradox::testing::RealData()

inline std::string RealTable(const std::string& relative) { return (RealData() / relative).string(); }

using Rows = std::vector<std::vector<std::string>>;

inline Rows ReadAll(ParadoxTable& table) {
  Rows rows;
  while (table.Next()) {
    std::vector<std::string> row;
    for (std::size_t i = 0; i < table.Fields().size(); ++i) row.push_back(table.Text(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

inline Rows ReadAll(const std::string& path, int default_code_page = 1252) {
  auto table = ParadoxTable::Open(path, default_code_page);
  return ReadAll(*table);
}

inline std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace classement::paradox::testing
