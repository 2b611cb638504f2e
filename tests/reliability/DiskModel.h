// What a power cut leaves on the disk: the file system's changes recorded step by step, and the
// disk rebuilt as it would be found after a cut at any step.
//
// The model is that of a journalling file system that keeps ordered metadata (ext4 with
// data=ordered, the Linux default, and NTFS alike for what matters here):
//   - changes to names (folder created or removed, file created, rename, delete) reach the disk in the order
//     they were made: after a cut at step k, exactly the name changes of steps 0..k-1 are there;
//     a rename is atomic and replaces its target in one step;
//   - a file's data reaches the disk only when the file is synced: bytes written since the last
//     sync of that file may be lost, wholly or from some point on, even when the name changes
//     that followed them are there (a file renamed into place unsynced may be found empty or cut
//     short under its new name);
//   - what was on the disk before the recording is durable, modification times included; a time
//     set on a file is metadata like its name, kept in order with the name changes.
// On one disk, syncing a folder changes nothing (name changes are already kept in order).
//
// Two disks keep two independent logs: the name changes of each disk reach it in order, but a cut
// may find any beginning of one disk's log next to any beginning of the other's (an unsynced
// rename on one lost while a later delete on the other survives). Syncing a folder makes every
// earlier name change of its disk durable (the journal is committed): after a cut, each disk keeps
// at least everything up to its last folder sync, and perhaps more. A rename never crosses disks.
// The model is therefore no kinder than the file systems it stands for.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/AppendFile.h"
#include "platform/linux/DiskCalls.h"

namespace classement::reliability {

struct DiskStep {
  enum class Kind {
    kFolderCreated, kFileCreated, kDataWritten, kFileSynced, kRenamed, kRemoved, kFolderSynced, kFolderRemoved,
    kTimesSet
  };
  Kind kind;
  std::string path;    // native
  std::string second;  // the new path of a rename
  std::string data;    // the bytes of a write
  timespec modified{};  // the modification time set
};

// Makes the real system calls and records each one that succeeded, as the kernel answered it: put
// under a LinuxFileSystem (SetDiskCalls), it learns every change the file system made to the disk.
class StepRecorder final : public platform_linux::DiskCalls {
 public:
  const std::vector<DiskStep>& steps() const { return steps_; }

  int MakeFolder(const std::string& native) override {
    return Record(DiskCalls::MakeFolder(native), DiskStep::Kind::kFolderCreated, native);
  }
  int MakeTemporary(std::string& native, int suffix_length, int& fd) override {
    const int error = DiskCalls::MakeTemporary(native, suffix_length, fd);
    return Record(error, DiskStep::Kind::kFileCreated, native);
  }
  int Write(int fd, const std::string& native, const char* data, std::size_t size, std::size_t& put) override {
    const int error = DiskCalls::Write(fd, native, data, size, put);
    if (error == 0) steps_.push_back({DiskStep::Kind::kDataWritten, native, {}, std::string(data, put)});
    return error;
  }
  int SyncFile(int fd, const std::string& native) override {
    return Record(DiskCalls::SyncFile(fd, native), DiskStep::Kind::kFileSynced, native);
  }
  int SetTimes(int fd, const std::string& native, const timespec times[2]) override {
    const int error = DiskCalls::SetTimes(fd, native, times);
    if (error == 0) steps_.push_back({DiskStep::Kind::kTimesSet, native, {}, {}, times[1]});
    return error;
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Record(DiskCalls::Rename(from, to), DiskStep::Kind::kRenamed, from, to);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return Record(DiskCalls::RenameNoReplace(from, to), DiskStep::Kind::kRenamed, from, to);
  }
  int Remove(const std::string& native) override {
    return Record(DiskCalls::Remove(native), DiskStep::Kind::kRemoved, native);
  }
  int SyncFolder(const std::string& native) override {
    return Record(DiskCalls::SyncFolder(native), DiskStep::Kind::kFolderSynced, native);
  }
  int RemoveFolder(const std::string& native) override {
    return Record(DiskCalls::RemoveFolder(native), DiskStep::Kind::kFolderRemoved, native);
  }

 private:
  int Record(int error, DiskStep::Kind kind, const std::string& path, const std::string& second = {}) {
    if (error == 0) steps_.push_back({kind, path, second, {}});
    return error;
  }
  std::vector<DiskStep> steps_;
};

// A negative control: the calls of `below`, except that every folder sync is skipped and reported
// as done, as if the code did not make it. Put between a file system and a StepRecorder, the
// recording then lacks the syncs exactly as the disk would.
class SkippedFolderSyncs final : public platform_linux::DiskCalls {
 public:
  explicit SkippedFolderSyncs(platform_linux::DiskCalls& below) : below_(below) {}
  int MakeFolder(const std::string& native) override { return below_.MakeFolder(native); }
  int MakeTemporary(std::string& native, int suffix_length, int& fd) override {
    return below_.MakeTemporary(native, suffix_length, fd);
  }
  int Write(int fd, const std::string& native, const char* data, std::size_t size, std::size_t& put) override {
    return below_.Write(fd, native, data, size, put);
  }
  int SyncFile(int fd, const std::string& native) override { return below_.SyncFile(fd, native); }
  int SetTimes(int fd, const std::string& native, const timespec times[2]) override {
    return below_.SetTimes(fd, native, times);
  }
  int Rename(const std::string& from, const std::string& to) override { return below_.Rename(from, to); }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return below_.RenameNoReplace(from, to);
  }
  int Remove(const std::string& native) override { return below_.Remove(native); }
  int SyncFolder(const std::string&) override { return 0; }
  int RemoveFolder(const std::string& native) override { return below_.RemoveFolder(native); }

 private:
  platform_linux::DiskCalls& below_;
};

// A file written a piece at a time (a run's journal), made in `folder` through `calls` (a
// StepRecorder records it like the rest): created on the first call, each Append one or more
// writes, each Sync a sync of the file, and of its folder the first time.
class RecordedAppendFile final : public AppendFile {
 public:
  RecordedAppendFile(platform_linux::DiskCalls& calls, std::string folder)
      : calls_(calls), folder_(std::move(folder)) {}
  ~RecordedAppendFile() override;
  int Append(std::string_view bytes) override;
  int Sync() override;
  // The file's native path ("" until made).
  const std::string& path() const { return path_; }

 private:
  int Make();
  platform_linux::DiskCalls& calls_;
  std::string folder_;
  std::string path_;
  int fd_ = -1;
  bool folder_synced_ = false;
};

// A folder tree in memory: paths relative to its root, "/" separated.
struct DiskImage {
  struct File {
    std::string durable;  // synced bytes
    std::string pending;  // written since the last sync
    // The modification time, kept by renames; none for a file created since (the time it is
    // written back then stands).
    std::optional<timespec> modified;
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

// Which disk a path lies on: `relative` to the observed root, `folder` when the step is about the
// folder itself (created or synced) rather than a file in it.
using DiskOf = std::function<int(const std::string& relative, bool folder)>;

// The same over several disks: a cut before step `cut`, after which each disk keeps its own
// beginning of the name changes it was given, chosen at random from what its folder syncs make
// durable up to all of them (at each extreme a third of the time). Throws as above, and for a
// rename from one disk to another.
DiskImage ImageAfterCut(const DiskImage& initial, const std::filesystem::path& root,
                        const std::vector<DiskStep>& steps, std::size_t cut, UnsyncedData unsynced,
                        std::mt19937& random, const DiskOf& disk_of);

// Replaces everything under `root` by the image (what reached the disk: durable bytes only).
void WriteImage(const DiskImage& image, const std::filesystem::path& root);

}  // namespace classement::reliability
