// What a power cut leaves on the disk: the file system's changes recorded step by step, and the
// disk rebuilt as it would be found after a cut at any step.
//
// The model is that of a journalling file system that keeps ordered metadata (ext4 with
// data=ordered, the Linux default, and NTFS alike for what matters here):
//   - changes to names (folder created, file created, rename, delete) reach the disk in the order
//     they were made: after a cut at step k, exactly the name changes of steps 0..k-1 are there;
//     a rename is atomic and replaces its target in one step;
//   - a file's data reaches the disk only when the file is synced: bytes written since the last
//     sync of that file may be lost, wholly or from some point on, even when the name changes
//     that followed them are there (a file renamed into place unsynced may be found empty or cut
//     short under its new name);
//   - what was on the disk before the recording is durable.
// Syncing a folder changes nothing in this model (name changes are already kept in order); the
// model is therefore no kinder than the file systems it stands for.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/DiskSteps.h"

namespace classement::reliability {

struct DiskStep {
  enum class Kind { kFolderCreated, kFileCreated, kDataWritten, kFileSynced, kRenamed, kRemoved, kFolderSynced };
  Kind kind;
  std::string path;    // native
  std::string second;  // the new path of a rename
  std::string data;    // the bytes of a write
};

// Records the steps told by a LinuxFileSystem.
class StepRecorder final : public platform_linux::DiskSteps {
 public:
  const std::vector<DiskStep>& steps() const { return steps_; }

  void FolderCreated(const std::string& native) override { Add(DiskStep::Kind::kFolderCreated, native); }
  void FileCreated(const std::string& native) override { Add(DiskStep::Kind::kFileCreated, native); }
  void DataWritten(const std::string& native, const char* data, std::size_t size) override {
    steps_.push_back({DiskStep::Kind::kDataWritten, native, {}, std::string(data, size)});
  }
  void FileSynced(const std::string& native) override { Add(DiskStep::Kind::kFileSynced, native); }
  void Renamed(const std::string& from, const std::string& to) override {
    steps_.push_back({DiskStep::Kind::kRenamed, from, to, {}});
  }
  void Removed(const std::string& native) override { Add(DiskStep::Kind::kRemoved, native); }
  void FolderSynced(const std::string& native) override { Add(DiskStep::Kind::kFolderSynced, native); }

 private:
  void Add(DiskStep::Kind kind, const std::string& path) { steps_.push_back({kind, path, {}, {}}); }
  std::vector<DiskStep> steps_;
};

// A folder tree in memory: paths relative to its root, "/" separated.
struct DiskImage {
  struct File {
    std::string durable;  // synced bytes
    std::string pending;  // written since the last sync
  };
  std::set<std::string> folders;
  std::map<std::string, File> files;
};

// What becomes of the bytes written and not synced when the power goes.
enum class UnsyncedData {
  kLost,      // none of them reach the disk
  kCutShort,  // the first ones do, up to a random point
};

// Every folder and file under `root`, all of it durable.
DiskImage ScanImage(const std::filesystem::path& root);

// The disk after a cut before step `cut` (0: before the first step; steps.size(): after the
// last) of `steps`, recorded on the tree that `initial` describes under `root`. Throws
// std::runtime_error for a step outside `root` or one that the tree cannot have taken (a write to
// a file that is not there), which means the recording and the image do not belong together.
DiskImage ImageAfterCut(const DiskImage& initial, const std::filesystem::path& root,
                        const std::vector<DiskStep>& steps, std::size_t cut, UnsyncedData unsynced,
                        std::mt19937& random);

// Replaces everything under `root` by the image (what reached the disk: durable bytes only).
void WriteImage(const DiskImage& image, const std::filesystem::path& root);

}  // namespace classement::reliability
