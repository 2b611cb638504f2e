/*
 * Lays out, copies and inspects the directory trees that the reliability trials run on. A
 * ScratchFolder owns the root, CopyTree refills a trial's folder below it, and the remaining
 * functions only read what a run left there. They share no state, but the ScratchFolder must
 * outlive every path taken from it.
 */
#include "tests/reliability/Scratch.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "platform/linux/AtomicFile.h"

namespace classement::reliability {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& label) {
  fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / ("classement-" + label + "-XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer with its
  // own final zero.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  path_ = buffer.data();
}

ScratchFolder::~ScratchFolder() {
  // A destructor must not throw, so a failed removal is dropped.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void CopyTree(const fs::path& from, const fs::path& to, const std::string& linked_under) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path relative = fs::relative(it->path(), from);
    const fs::path target = to / relative;
    if (it->is_directory()) {
      // The iterator yields a directory before its contents, so the parent of each target already
      // exists.
      fs::create_directory(target);
    } else if (it->is_regular_file() && !linked_under.empty() &&
               relative.generic_string().starts_with(linked_under)) {
      // Hard links cannot cross file systems, so `to` must share one with `from` when linked_under
      // is not empty.
      fs::create_hard_link(it->path(), target);
    } else {
      fs::copy_file(it->path(), target);
    }
  }
}

fs::path LettersFolder(const fs::path& prefix) {
  return prefix / "drive_c" / "Quorvane" / "Base" / "Letters";
}

int CountTemporaryFiles(const fs::path& folder) {
  int count = 0;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    // A missing or unreadable folder ends the walk without throwing, and the count so far is
    // returned.
    if (error) break;
    const std::string name = it->path().filename().string();
    if (platform_linux::IsTemporaryName(name)) ++count;
  }
  return count;
}

std::map<std::string, std::string> FilesOf(const std::filesystem::path& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string relative = entry.path().lexically_relative(folder).generic_string();
    if (entry.is_directory()) {
      // Folders with contents are implied by their entries' paths, so only empty ones need a key.
      if (std::filesystem::is_empty(entry.path())) tree[relative + "/"] = "";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      tree[relative] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

}  // namespace classement::reliability
