// Builds the seed corpus of the Paradox fuzz target into a folder of the build tree: the sample
// tables (each .DB with its .MB, in the target's input layout) when the shared data is present,
// and a few tables from our writer, which are there in every build.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/paradox/testing/ProductTables.h"
#include "engine/paradox/testing/TableWriter.h"

namespace fs = std::filesystem;
using classement::paradox::Cell;
using classement::paradox::ColumnDef;
using classement::paradox::FieldType;
using classement::paradox::TableWriter;
using classement::paradox::WriterOptions;

namespace {

// Upper bound for the whole seed, the four-byte length included; a pair of files above it is left
// out.
constexpr std::uintmax_t kLargestSeed = 128 * 1024;

std::vector<char> Read(const fs::path& path) {
  // A file that cannot be opened reads as empty, with no error.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Changes ASCII letters only, so the bytes of accented names stay as they are.
std::string Lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

void WriteSeed(const fs::path& out, const std::vector<char>& table, const std::vector<char>& blobs) {
  if (table.size() + blobs.size() + 4 > kLargestSeed) return;
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  const auto size = static_cast<std::uint32_t>(table.size());
  // Low byte first whatever the machine: a table of 2048 bytes gives 00 08 00 00. This length is
  // what marks where the table ends and the blobs begin.
  const char prefix[4] = {static_cast<char>(size), static_cast<char>(size >> 8), static_cast<char>(size >> 16),
                          static_cast<char>(size >> 24)};
  file.write(prefix, 4);
  file.write(table.data(), static_cast<std::streamsize>(table.size()));
  file.write(blobs.data(), static_cast<std::streamsize>(blobs.size()));
}

void SeedsFromSamples(const fs::path& samples, const fs::path& out) {
  std::error_code error;
  if (!fs::is_directory(samples, error)) {
    std::cout << "no sample tables at " << samples << "; writer-made seeds only\n";
    return;
  }
  int n = 0;
  for (const auto& entry : fs::recursive_directory_iterator(samples, error)) {
    if (!entry.is_regular_file() || Lower(entry.path().extension().string()) != ".db") continue;
    std::vector<char> blobs;
    // The blob file is found by comparing lowered names across the folder, so TABLE.DB pairs with
    // table.mb even where file names are case-sensitive. With no match, blobs stays empty.
    const std::string wanted = Lower(entry.path().stem().string() + ".mb");
    for (const auto& other : fs::directory_iterator(entry.path().parent_path())) {
      if (Lower(other.path().filename().string()) == wanted) blobs = Read(other.path());
    }
    // n also advances for a pair that WriteSeed leaves out, so the numbers can have gaps.
    WriteSeed(out / ("sample-" + std::to_string(n++)), Read(entry.path()), blobs);
  }
}

void SeedsFromWriter(const fs::path& out) {
  const fs::path scratch = out / "scratch";
  fs::create_directories(scratch);
  WriterOptions small;
  small.block_size_kib = 1;
  {
    auto letters = TableWriter::Create((scratch / "LETTERS.DB").string(), classement::paradox::LettersColumns(), small);
    // Twelve rows mixing NULL and filled cells: the second column cycles through 100, 101 and 102,
    // and odd rows get a date. 1 + i % 9 stays within 1 to 9, so the day keeps its two digits (i =
    // 9 gives 2024-01-01).
    for (int i = 0; i < 12; ++i) {
      letters->AddRow({std::nullopt, std::to_string(100 + i % 3), "lettre-" + std::to_string(i) + ".doc",
                       i % 2 ? Cell("2024-01-0" + std::to_string(1 + i % 9)) : std::nullopt, "Titre",
                       std::nullopt, i % 3 ? Cell("True") : Cell("False")});
    }
  }
  classement::paradox::WriteVersionTable(scratch.string(), {{"DATABASE", 430}});
  classement::paradox::WriteMarkerTables(scratch.string());
  {
    WriterOptions old;
    old.version_byte = 9;
    old.code_page = 850;
    auto table = TableWriter::Create((scratch / "OLD.DB").string(),
                                     {{"A", FieldType::kAlpha, 10}, {"S", FieldType::kShort, 0},
                                      {"N", FieldType::kNumber, 0}, {"$", FieldType::kCurrency, 0},
                                      {"D", FieldType::kDate, 0}}, old);
    table->AddRow({"\xC3\xA9t\xC3\xA9", "-3", "1.5", "-2.25", "1999-12-31"});
    // A row of NULLs, one for each column type of this table.
    table->AddRow({std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  }
  int n = 0;
  for (const auto& entry : fs::directory_iterator(scratch)) {
    // Each file found in the folder becomes the table part of its own seed, with an empty blob
    // part. The sample seeds have another prefix, so both counts can start at 0.
    WriteSeed(out / ("writer-" + std::to_string(n++)), Read(entry.path()), {});
  }
  fs::remove_all(scratch);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make-paradox-seeds OUT_DIR SAMPLES_DIR\n";
    return 2;
  }
  // An exception from either step ends here with exit code 1; seeds already written stay in place.
  try {
    const fs::path out = argv[1];
    fs::create_directories(out);
    SeedsFromSamples(argv[2], out);
    SeedsFromWriter(out);
  } catch (const std::exception& error) {
    std::cerr << "make-paradox-seeds: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
