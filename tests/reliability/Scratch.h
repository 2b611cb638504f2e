// Scratch folders for the harnesses, and cheap copies of a pristine practice.
//
// A harness lays a practice out once and starts every trial from a copy of it. Letter files are
// copied as hard links: nothing in the utility writes into an existing file (copies go to new
// files, moves rename, deletes unlink), so a trial cannot reach the pristine bytes, and a fault
// that did would show as damage in every later trial.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace classement::reliability {

// A fresh folder that is removed with the object: under /dev/shm when there is one (the trials
// write a lot and need no disk), else under the temporary folder.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& label);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Replaces `to` by a copy of `from`; regular files whose path (relative to `from`) starts with
// `linked_under` are hard links to the originals. Throws std::filesystem::filesystem_error.
void CopyTree(const std::filesystem::path& from, const std::filesystem::path& to,
              const std::string& linked_under);

// The native path of the letters folder of the sample practice's database in a prefix.
std::filesystem::path LettersFolder(const std::filesystem::path& prefix);

// Every file below `folder` with its bytes, and every empty folder ("path/" -> ""), by path relative
// to `folder` ("/" between names): what "the same files, byte for byte" compares.
std::map<std::string, std::string> FilesOf(const std::filesystem::path& folder);

// Counts the interrupted copies' temporary files ("~classement-XXXXXX.tmp:") anywhere under `folder`.
int CountTemporaryFiles(const std::filesystem::path& folder);

}  // namespace classement::reliability
