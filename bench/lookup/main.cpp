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

#include "platform/linux/CaseFold.h"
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

  // The floor: one stat() of the exact name. Every measure is taken twice and the second pass
  // counts: the first also fills the kernel's cache of names (including the names found missing),
  // which would otherwise favour whichever measure runs last.
  long stat_found = 0;
  double stat_seconds = 0;
  for (int pass = 0; pass < 2; ++pass) {
    start = Clock::now();
    stat_found = 0;
    for (const std::string& path : native_queries) {
      struct stat info {};
      stat_found += (stat(path.c_str(), &info) == 0) ? 1 : 0;
    }
    stat_seconds = Seconds(start);
  }
  const double stat_rate = query_count / stat_seconds;
  std::printf("stat() of the exact name:       %10.0f lookups/s  (%ld found)\n", stat_rate, stat_found);

  int status = 0;
  for (const bool notices : {true, false}) {
    classement::platform_linux::LinuxFileSystem fs(prefix, notices);
    start = Clock::now();
    (void)fs.FileExists("C:\\Base\\Letters\\first-listing.doc");
    const double listing = Seconds(start);
    const Run cold = TimeFileExists(fs, windows_queries);
    const Run run = TimeFileExists(fs, windows_queries);
    const double rate = query_count / run.seconds;
    std::printf("FileExists, %-19s %10.0f lookups/s  (%ld found; first listing %.3f s; %ld listings)\n",
                notices ? "change notices:" : "time stamps only:", rate, run.found, listing,
                fs.index().listings());
    std::printf("  first pass (cold caches):     %10.0f lookups/s\n", query_count / cold.seconds);
    std::printf("  ratio FileExists / stat():    %10.2f\n", rate / stat_rate);
    if (run.found != stat_found) {
      std::fprintf(stderr, "mismatch: FileExists found %ld, stat() %ld\n", run.found, stat_found);
      status = 1;
    }
  }
  // What a lookup would cost without the sets: reading the whole folder each time.
  const int scans = 20;
  start = Clock::now();
  long scan_found = 0;
  for (int q = 0; q < scans; ++q) {
    const std::string wanted = windows_queries[static_cast<std::size_t>(q)].substr(sizeof("C:\\Base\\Letters\\") - 1);
    DIR* dir = opendir(letters.c_str());
    if (dir == nullptr) break;
    while (const dirent* entry = readdir(dir)) {
      if (classement::platform_linux::FoldEqual(entry->d_name, wanted)) {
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
