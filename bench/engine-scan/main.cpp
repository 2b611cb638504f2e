// How fast the engine walks a large LETTERS table: SELECT * FROM LETTERS through the Query
// interface, reading the three columns the reclassification run reads (by name, as the run does),
// beside a plain sequential read of the same file and a direct read through the Paradox reader.
// Usage: bench-engine-scan [rows]   (default 1,000,000). Target: at least 1,000,000 rows/s.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/Engine.h"
#include "engine/paradox/ParadoxTable.h"
#include "engine/paradox/testing/ProductTables.h"
#include "engine/paradox/testing/TableWriter.h"
#include "platform/Platform.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

long PeakRssKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace classement;
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string root = (std::filesystem::temp_directory_path() / "bench-engine-scan-XXXXXX").string();
  if (mkdtemp(root.data()) == nullptr) return 1;
  const std::string folder = root + "/drive_c/Base";
  std::filesystem::create_directories(folder);
  int status = 0;
  try {
    auto start = Clock::now();
    {
      // 32 KiB blocks: a million rows of this width need more than the 65,535 blocks of 2 KiB.
      auto writer = paradox::TableWriter::Create(folder + "/LETTERS.DB", paradox::LettersColumns(),
                                                 paradox::WriterOptions{1252, 32, 12});
      for (long i = 0; i < rows; ++i) {
        writer->AddRow({std::nullopt, std::to_string(1 + i % 5000), "courrier-" + std::to_string(i) + ".doc",
                        "2021-03-04", "Compte rendu de consultation", "3", "True"});
      }
      writer->Finish();
    }
    const auto file_size = std::filesystem::file_size(folder + "/LETTERS.DB");
    std::printf("table: %ld rows, %.1f MB, written in %.2f s\n", rows, file_size / 1e6, Seconds(start));
    const long rss_after_writing = PeakRssKib();

    // A plain sequential read of the file: the floor any reader stands on.
    start = Clock::now();
    {
      std::FILE* file = std::fopen((folder + "/LETTERS.DB").c_str(), "rb");
      std::vector<char> buffer(1 << 20);
      std::size_t total = 0, n = 0;
      while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) total += n;
      std::fclose(file);
      if (total != file_size) status = 1;
    }
    const double plain = Seconds(start);

    // The reader alone, three columns a row.
    start = Clock::now();
    std::size_t bytes = 0;
    {
      auto table = paradox::ParadoxTable::Open(folder + "/LETTERS.DB", 1252);
      while (table->Next()) bytes += table->Text(0).size() + table->Text(1).size() + table->Text(2).size();
    }
    const double reader = Seconds(start);

    // Through the engine's Query, as the run reads it.
    auto files = NewFileSystem(root);
    auto engine = db::NewEngine(*files, db::EngineSettings{"C:\\engine.cfg", ""});
    engine->DefaultSession().AddStandardAlias("Bench", "C:\\Base\\", "Paradox");
    auto database = engine->NewDatabase();
    database->SetDatabaseName("Bench");
    database->SetConnected(true);
    auto query = engine->NewQuery();
    query->SetDatabaseName("Bench");
    query->AddSql("SELECT * FROM LETTERS");
    start = Clock::now();
    query->Open();
    const std::int64_t count = query->RecordCount();
    const double counting = Seconds(start);
    std::int64_t seen = 0;
    std::size_t engine_bytes = 0;
    while (!query->Eof()) {
      engine_bytes += query->FieldAsString("LETTERS_ID").size() + query->FieldAsString("Patients_ID").size() +
                      query->FieldAsString("FileName").size();
      ++seen;
      query->Next();
    }
    const double scan = Seconds(start);
    query->Close();
    if (count != rows || seen != rows || engine_bytes != bytes) {
      std::printf("MISMATCH: count %lld, rows seen %lld, expected %ld\n", static_cast<long long>(count),
                  static_cast<long long>(seen), rows);
      status = 1;
    }

    std::printf("plain sequential read: %.3f s (%.0f MB/s)\n", plain, file_size / 1e6 / plain);
    std::printf("Paradox reader, 3 columns: %.3f s, %.0f rows/s\n", reader, rows / reader);
    std::printf("engine SELECT * FROM LETTERS (open + RecordCount %.3f s + 3 columns by name a row): %.3f s, "
                "%.0f rows/s (target >= 1000000)\n",
                counting, scan, rows / scan);
    std::printf("engine / reader time: %.2f; engine / plain read time: %.1f\n", scan / reader, scan / plain);
    std::printf("peak RSS: %ld KiB (after writing the table: %ld KiB)\n", PeakRssKib(), rss_after_writing);
  } catch (const std::exception& e) {
    std::printf("error: %s\n", e.what());
    status = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return status;
}
