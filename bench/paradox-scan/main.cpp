// bench-paradox-scan [ROWS]: writes a LETTERS table of ROWS rows (1,000,000 by default) in /tmp,
// then times a full scan through ParadoxTable (Text of LETTERS_ID, Patients_ID and FileName on
// every row) beside a plain sequential read() of the same file in 1 MiB chunks. Prints rows/s for
// both, their ratio, and the peak resident size after a scan of a tenth of the rows and after the
// full one: equal figures mean the reader's memory does not grow with the rows. Target: at least
// 1,000,000 rows/s.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/paradox/ParadoxTable.h"
#include "engine/paradox/testing/ProductTables.h"
#include "engine/paradox/testing/TableWriter.h"

namespace {
using namespace classement::paradox;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

long PeakRssKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void WriteLetters(const std::string& path, std::uint64_t rows) {
  WriterOptions options;
  options.block_size_kib = 32;  // a million rows need more than 16-bit block numbers allow at 2 KiB
  auto writer = TableWriter::Create(path, LettersColumns(), options);
  std::vector<Cell> row(LettersColumns().size());
  for (std::uint64_t i = 0; i < rows; ++i) {
    row[kLettersIdColumn] = std::nullopt;
    row[kPatientsIdColumn] = std::to_string(1 + i % 5000);
    row[kFileNameColumn] = "Courrier " + std::to_string(i) + " - Compte rendu de consultation.doc";
    row[3] = "2024-03-15";
    row[4] = "Compte rendu";
    row[5] = std::to_string(1 + i % 12);
    row[6] = (i % 2) ? "True" : "False";
    writer->AddRow(row);
  }
  writer->Finish();
}

// Returns rows seen; `bytes` sums the text lengths so that nothing is optimised away.
std::uint64_t Scan(const std::string& path, std::uint64_t& bytes) {
  auto table = ParadoxTable::Open(path, 1252);
  std::uint64_t rows = 0;
  while (table->Next()) {
    bytes += table->Text(kLettersIdColumn).size() + table->Text(kPatientsIdColumn).size() +
             table->Text(kFileNameColumn).size();
    ++rows;
  }
  return rows;
}

std::uint64_t PlainRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  std::vector<unsigned char> buffer(1 << 20);
  std::uint64_t sum = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; i += 512) sum += buffer[static_cast<std::size_t>(i)];
  }
  ::close(fd);
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t rows = argc > 1 ? std::stoull(argv[1]) : 1000000;
  const std::string folder = "/tmp/classement-bench-paradox-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  const std::string small = folder + "/LETTERS-SMALL.DB";
  const std::string large = folder + "/LETTERS.DB";
  int status = 0;
  try {
    auto start = Clock::now();
    WriteLetters(small, rows / 10);
    WriteLetters(large, rows);
    const double write_seconds = Seconds(start);
    const auto file_size = std::filesystem::file_size(large);
    std::printf("table: %llu rows, %.1f MB, written in %.2f s (with a tenth-size copy)\n",
                static_cast<unsigned long long>(rows), file_size / 1e6, write_seconds);

    PlainRead(large);  // both timings below start from a warm page cache
    std::uint64_t bytes = 0;
    Scan(small, bytes);
    const long rss_small = PeakRssKib();

    start = Clock::now();
    const std::uint64_t sum = PlainRead(large);
    const double plain_seconds = Seconds(start);

    start = Clock::now();
    const std::uint64_t scanned = Scan(large, bytes);
    const double scan_seconds = Seconds(start);
    const long rss_large = PeakRssKib();

    if (scanned != rows) {
      std::fprintf(stderr, "scan saw %llu rows, expected %llu\n", static_cast<unsigned long long>(scanned),
                   static_cast<unsigned long long>(rows));
      status = 1;
    }
    const double plain_rate = rows / plain_seconds;
    const double scan_rate = rows / scan_seconds;
    std::printf("plain read():   %.3f s, %.0f rows/s equivalent, %.0f MB/s (checksum %llu)\n", plain_seconds,
                plain_rate, file_size / 1e6 / plain_seconds, static_cast<unsigned long long>(sum));
    std::printf("reader scan:    %.3f s, %.0f rows/s (3 columns as text, %llu bytes)\n", scan_seconds, scan_rate,
                static_cast<unsigned long long>(bytes));
    std::printf("ratio:          scan takes %.1fx the plain read's time\n", scan_seconds / plain_seconds);
    std::printf("peak RSS:       %ld KiB after %llu rows, %ld KiB after %llu rows\n", rss_small,
                static_cast<unsigned long long>(rows / 10), rss_large, static_cast<unsigned long long>(rows));
    std::printf("target 1,000,000 rows/s: %s\n", scan_rate >= 1e6 ? "met" : "NOT met");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench-paradox-scan: %s\n", error.what());
    status = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}
