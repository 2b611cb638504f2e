// How fast FileExists answers in a folder of many letters, against a plain stat() of the exact
// native name (which knows nothing of letter case and so is the floor we cannot beat).
//
//   bench-lookup [files] [queries]      defaults: 100000 files, 200000 queries
//
// Half the queries name existing files in a letter case of their own, half name missing files.
// For scale, it also times a few lookups that read the whole folder each time.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/text/CaseFold.h"
#include "platform/linux/LinuxFileSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string FileName(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "Courrier_%07d_Dupont.doc", i);
  return name;
}

std::string ScrambleCase(const std::string& name, std::mt19937& random) {
  std::string out = name;
  for (char& c : out) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      c = (random() & 1) ? static_cast<char>(c & ~0x20) : static_cast<char>(c | 0x20);
    }
  }
  return out;
}

long ResidentKilobytes() {
  long pages_total = 0;
  long pages_resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = 0;
    std::fclose(statm);
  }
  return pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Run {
  double seconds;
  long found;
};

Run TimeFileExists(classement::FileSystem& fs, const std::vector<std::string>& queries) {
  const auto start = Clock::now();
  long found = 0;
  for (const std::string& query : queries) found += fs.FileExists(query) ? 1 : 0;
  return {Seconds(start), found};
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int query_count = argc > 2 ? std::atoi(argv[2]) : 200000;
  if (files <= 0 || query_count <= 0) {
    std::fprintf(stderr, "usage: bench-lookup [files] [queries]\n");
    return 2;
  }
  std::string prefix = (std::filesystem::temp_directory_path() / "classement-bench-XXXXXX").string();
  if (mkdtemp(prefix.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string letters = prefix + "/drive_c/Base/Letters";
  std::filesystem::create_directories(letters);
  auto start = Clock::now();
  for (int i = 0; i < files; ++i) {
    const int fd = open((letters + "/" + FileName(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
      std::perror("open");
      return 1;
    }
    close(fd);
  }
  std::printf("folder: %d files created in %.2f s\n", files, Seconds(start));

  std::mt19937 random(12345);
  std::vector<std::string> windows_queries;
  std::vector<std::string> native_queries;
  for (int q = 0; q < query_count; ++q) {
    const bool hit = q % 2 == 0;
    const int number = static_cast<int>(random() % static_cast<unsigned>(files)) + (hit ? 0 : files);
    const std::string exact = FileName(number);
    windows_queries.push_back("C:\\Base\\Letters\\" + ScrambleCase(exact, random));
    native_queries.push_back(letters + "/" + exact);
  }

  // The floor is one stat() of the exact name. The machine may be shared, so the three measures
  // take turns over several rounds and each keeps its best round; a first untimed pass of each
  // fills the kernel's cache of names (the missing ones included) so that no measure profits from
  // running after another.
  constexpr int kRounds = 5;
  const long memory_before = ResidentKilobytes();
  classement::platform_linux::LinuxFileSystem with_notices(prefix, classement::platform_linux::FolderWatching::kNotices);
  start = Clock::now();
  (void)with_notices.FileExists("C:\\Base\\Letters\\first-listing.doc");
  const double listing_notices = Seconds(start);
  const long memory_used = ResidentKilobytes() - memory_before;
  classement::platform_linux::LinuxFileSystem with_stamps(prefix, classement::platform_linux::FolderWatching::kTimeStamps);
  start = Clock::now();
  (void)with_stamps.FileExists("C:\\Base\\Letters\\first-listing.doc");
  const double listing_stamps = Seconds(start);

  auto stat_pass = [&] {
    const auto begin = Clock::now();
    long found = 0;
    for (const std::string& path : native_queries) {
      struct stat info {};
      found += (stat(path.c_str(), &info) == 0) ? 1 : 0;
    }
    return Run{Seconds(begin), found};
  };
  Run best_stat = stat_pass();
  Run best_notices = TimeFileExists(with_notices, windows_queries);
  Run best_stamps = TimeFileExists(with_stamps, windows_queries);
  best_stat.seconds = best_notices.seconds = best_stamps.seconds = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    const Run a = stat_pass();
    const Run b = TimeFileExists(with_notices, windows_queries);
    const Run c = TimeFileExists(with_stamps, windows_queries);
    if (a.seconds < best_stat.seconds) best_stat = a;
    if (b.seconds < best_notices.seconds) best_notices = b;
    if (c.seconds < best_stamps.seconds) best_stamps = c;
  }
  const double stat_rate = query_count / best_stat.seconds;
  std::printf("stat() of the exact name:       %10.0f lookups/s  (%ld found)\n", stat_rate, best_stat.found);
  int status = 0;
  const struct {
    const char* label;
    const Run& run;
    double listing;
    long listings;
  } modes[] = {
      {"change notices:", best_notices, listing_notices, with_notices.index().listings()},
      {"time stamps only:", best_stamps, listing_stamps, with_stamps.index().listings()},
  };
  for (const auto& mode : modes) {
    const double rate = query_count / mode.run.seconds;
    std::printf("FileExists, %-19s %10.0f lookups/s  (%ld found; first listing %.3f s; %ld listings)\n",
                mode.label, rate, mode.run.found, mode.listing, mode.listings);
    std::printf("  ratio FileExists / stat():    %10.2f\n", rate / stat_rate);
    if (mode.run.found != best_stat.found) {
      std::fprintf(stderr, "mismatch: FileExists found %ld, stat() %ld\n", mode.run.found, best_stat.found);
      status = 1;
    }
  }
  std::printf("memory taken by one folder set: %10.1f MB (%.0f bytes a name)\n", memory_used / 1024.0,
              memory_used * 1024.0 / files);
  // What a lookup would cost without the sets: reading the whole folder each time.
  const int scans = 20;
  start = Clock::now();
  long scan_found = 0;
  for (int q = 0; q < scans; ++q) {
    const std::string wanted = windows_queries[static_cast<std::size_t>(q)].substr(sizeof("C:\\Base\\Letters\\") - 1);
    DIR* dir = opendir(letters.c_str());
    if (dir == nullptr) break;
    while (const dirent* entry = readdir(dir)) {
      if (classement::platform_text::FoldEqual(entry->d_name, wanted)) {
        ++scan_found;
        break;
      }
    }
    closedir(dir);
  }
  const double scan_rate = scans / Seconds(start);
  std::printf("listing the folder per lookup:  %10.1f lookups/s  (%ld of %d found)\n", scan_rate, scan_found,
              scans);
  std::filesystem::remove_all(prefix);
  return status;
}
