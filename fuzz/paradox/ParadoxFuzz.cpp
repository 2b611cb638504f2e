// libFuzzer target for the Paradox reader. An input is a little-endian u32 giving the length of
// the .DB part, the .DB bytes, then the .MB bytes (none: no .MB at all). Both are written to a
// scratch folder and the table is opened, counted and read to the end, every value of every row.
// The only acceptable failure is a ParadoxError; anything else (a crash, a sanitizer report, another
// exception, a hang) is a finding.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/paradox/ParadoxTable.h"

namespace {

std::string ScratchFolder() {
  // Every input is written out twice, so a folder in memory makes the target several times faster.
  std::error_code error;
  const bool in_memory = std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0;
  std::string pattern = std::string(in_memory ? "/dev/shm" : "/tmp") + "/classement-paradox-fuzz-XXXXXX";
  const char* made = mkdtemp(pattern.data());
  if (made == nullptr) abort();
  static std::string folder;
  folder = made;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return folder;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = ScratchFolder();
  if (size < 4) return 0;
  std::size_t table_size = static_cast<std::size_t>(data[0]) | (static_cast<std::size_t>(data[1]) << 8) |
                           (static_cast<std::size_t>(data[2]) << 16) | (static_cast<std::size_t>(data[3]) << 24);
  data += 4;
  size -= 4;
  if (table_size > size) table_size = size;
  const std::string table_path = folder + "/FUZZ.DB";
  const std::string blob_path = folder + "/fuzz.mb";  // another letter case, as the reader must allow
  WriteFile(table_path, data, table_size);
  if (size > table_size) {
    WriteFile(blob_path, data + table_size, size - table_size);
  } else {
    std::remove(blob_path.c_str());
  }
  try {
    auto table = classement::paradox::ParadoxTable::Open(table_path, 1252);
    const std::uint64_t counted = table->CountRecords();
    std::uint64_t rows = 0;
    while (table->Next()) {
      ++rows;
      for (std::size_t i = 0; i < table->Fields().size(); ++i) {
        const bool null = table->IsNull(i);
        try {
          const std::string text = table->Text(i);
          if (null && !text.empty()) abort();  // NULL must read as ""
        } catch (const classement::paradox::ParadoxError&) {
          // A bad value spoils that value only; the walk goes on.
        }
      }
    }
    if (rows != counted) abort();  // counting and reading must agree on the chain
  } catch (const classement::paradox::ParadoxError&) {
  }
  return 0;
}
