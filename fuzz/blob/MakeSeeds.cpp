// Builds the seed corpus of the .MB fuzz target into a folder of the build tree: the .MB files of
// tables from our writer (memos in the record, in packed blocks and in blocks of their own), and
// those of the sample tables when the shared data is present, each behind two references.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/paradox/testing/TableWriter.h"

namespace fs = std::filesystem;
using namespace classement::paradox;

namespace {

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteSeed(const fs::path& out, std::uint32_t reference, std::uint32_t length, const std::string& mb) {
  if (mb.size() > 64 * 1024) return;
  std::string prefix;
  for (std::uint32_t value : {reference, length, reference + 1, length + 1}) {
    for (int i = 0; i < 4; ++i) prefix += static_cast<char>(value >> (8 * i));
  }
  std::ofstream(out, std::ios::binary | std::ios::trunc) << prefix << mb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: make-blob-seeds OUT_FOLDER [SAMPLES_FOLDER]\n";
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out);
  const fs::path scratch = out / "scratch";
  fs::create_directories(scratch);
  int n = 0;
  const std::vector<std::vector<std::size_t>> sets = {{11, 100, 2000}, {5000}, {2049, 40, 40, 40}, {9000, 300}};
  for (const auto& lengths : sets) {
    const std::string table = (scratch / "MEMOS.DB").string();
    {
      auto writer = TableWriter::Create(table, {{"Texte", FieldType::kMemo, 10}});
      for (std::size_t length : lengths) writer->AddRow({std::string(length, static_cast<char>('a' + n % 26))});
      writer->Finish();
    }
    WriteSeed(out / ("writer-" + std::to_string(n++)), 4096, static_cast<std::uint32_t>(lengths.front()),
              Read(scratch / "MEMOS.MB"));
  }
  fs::remove_all(scratch);
  std::error_code error;
  if (argc > 2 && fs::is_directory(argv[2], error)) {
    for (const auto& entry : fs::recursive_directory_iterator(argv[2], error)) {
      std::string extension = entry.path().extension().string();
      for (auto& c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      if (entry.is_regular_file() && extension == ".MB") {
        WriteSeed(out / ("sample-" + std::to_string(n++)), 4096 | 0xFF, 100, Read(entry.path()));
      }
    }
  }
  std::cout << n << " seeds in " << out << "\n";
  return 0;
}
