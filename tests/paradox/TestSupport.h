// Helpers shared by the Paradox tests: a scratch folder that cleans up after itself, the path of
// the shared sample tables, and a whole table read into memory (fine for the small tables here).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/paradox/NativePath.h"
#include "engine/paradox/ParadoxTable.h"
#include "tests/support/ScratchMachine.h"

namespace classement::paradox::testing {

// A fresh folder of the machine's scratch place (tests/support/ScratchMachine.h), removed at the
// end; names in UTF-8.
class ScratchDir {
 public:
  std::string File(const std::string& name) const { return Utf8FromPath(machine_.Native(name)); }
  const std::filesystem::path& Path() const { return machine_.NativeRoot(); }

 private:
  ::classement::testing::ScratchMachine machine_;
};

inline std::filesystem::path RealData() {
  return PathFromUtf8(CLASSEMENT_REALDATA_DIR) / "paradox";
}

// Skips the calling test when the shared sample tables are not on this machine.
#define SKIP_WITHOUT_REALDATA()                                                   \
  if (!std::filesystem::is_directory(::classement::paradox::testing::RealData())) \
  GTEST_SKIP() << "no sample tables at " << ::classement::paradox::testing::RealData()

inline std::string RealTable(const std::string& relative) { return Utf8FromPath(RealData() / PathFromUtf8(relative)); }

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
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace classement::paradox::testing
