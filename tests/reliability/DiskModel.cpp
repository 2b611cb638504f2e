/*
 * Replays recorded disk steps on an in-memory picture of a folder tree, to get a state the disk
 * could be in after a cut. ScanImage takes the starting picture, ImageAfterCut applies steps to a
 * copy of it and then drops or shortens the bytes never synced, and WriteImage lays the result out
 * as real files. Images use paths relative to the root, while steps carry full ones, and a step
 * that does not fit the picture throws. RecordedAppendFile stands apart: it appends to a file of
 * its own through calls_.
 */
#include "tests/reliability/DiskModel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace classement::reliability {

namespace fs = std::filesystem;

// Bytes already on disk count as durable, so nothing scanned can be lost by a later cut. If stat
// fails, the time stays unset and WriteImage restores none.
DiskImage ScanImage(const fs::path& root) {
  DiskImage image;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), root).generic_string();
    if (it->is_directory()) {
      image.folders.insert(relative);
    } else if (it->is_regular_file()) {
      std::ifstream in(it->path(), std::ios::binary);
      DiskImage::File& file = image.files[relative];
      file.durable.assign(std::istreambuf_iterator<char>(in), {});
      struct stat info {};
      if (stat(it->path().c_str(), &info) == 0) file.modified = info.st_mtim;
    }
  }
  return image;
}

namespace {

// The slash added to the root keeps out neighbours: with root /t/w, /t/w/a/b gives a/b, but
// /t/work/a throws. The root itself is refused too.
std::string Relative(const fs::path& root, const std::string& native) {
  const std::string base = root.generic_string() + "/";
  if (!native.starts_with(base) || native.size() == base.size()) {
    throw std::runtime_error("étape hors du dossier observé : " + native);
  }
  return native.substr(base.size());
}

// Throws where operator[] would quietly create an empty file and hide a gap in the recorded steps.
DiskImage::File& Existing(DiskImage& image, const std::string& path) {
  const auto it = image.files.find(path);
  if (it == image.files.end()) throw std::runtime_error("étape sur un fichier absent : " + path);
  return it->second;
}

}  // namespace

namespace {

bool IsFolderStep(DiskStep::Kind kind) {
  return kind == DiskStep::Kind::kFolderCreated || kind == DiskStep::Kind::kFolderSynced ||
         kind == DiskStep::Kind::kFolderRemoved;
}

// Changes of names take effect at once; only bytes wait, in pending, until the file's own sync.
void Apply(DiskImage& image, const fs::path& root, const DiskStep& step) {
  const std::string path = Relative(root, step.path);
  switch (step.kind) {
    case DiskStep::Kind::kFolderCreated:
      image.folders.insert(path);
      break;
    case DiskStep::Kind::kFileCreated:
      image.files[path] = {};
      break;
    case DiskStep::Kind::kDataWritten:
      Existing(image, path).pending += step.data;
      break;
    case DiskStep::Kind::kFileSynced: {
      DiskImage::File& file = Existing(image, path);
      file.durable += file.pending;
      file.pending.clear();
      break;
    }
    case DiskStep::Kind::kRenamed: {
      const std::string to = Relative(root, step.second);
      // Copied before the erase, which ends the referenced entry. Pending bytes travel along, so a
      // file renamed before its sync can still lose them under its new name.
      DiskImage::File moved = Existing(image, path);
      image.files.erase(path);
      image.files[to] = std::move(moved);
      break;
    }
    case DiskStep::Kind::kRemoved:
      if (image.files.erase(path) == 0) throw std::runtime_error("suppression d'un fichier absent : " + path);
      break;
    // Changes nothing in the picture; the overload with disk_of reads this step to find which
    // steps must survive.
    case DiskStep::Kind::kFolderSynced:
      break;
    case DiskStep::Kind::kTimesSet:
      Existing(image, path).modified = step.modified;
      break;
    case DiskStep::Kind::kFolderRemoved: {
      const std::string inside = path + "/";
      for (const auto& [file, content] : image.files) {
        if (file.starts_with(inside)) throw std::runtime_error("dossier supprimé non vide : " + path);
      }
      if (image.folders.erase(path) == 0) throw std::runtime_error("suppression d'un dossier absent : " + path);
      break;
    }
  }
}

// The bytes written and never synced: none of them, or a beginning of them, reach the disk.
void LoseUnsyncedData(DiskImage& image, UnsyncedData unsynced, std::mt19937& random) {
  for (auto& [path, file] : image.files) {
    if (file.pending.empty()) continue;
    std::size_t kept = 0;
    if (unsynced == UnsyncedData::kCutShort) {
      // At least one byte is lost: 10 pending bytes keep 0 to 9. The skip of empty files above
      // keeps size() - 1 from wrapping.
      kept = std::uniform_int_distribution<std::size_t>(0, file.pending.size() - 1)(random);
    }
    file.durable += file.pending.substr(0, kept);
    file.pending.clear();
  }
}

}  // namespace

// Here the steps before the cut all survive, in order; cut is a count, and one past the end
// applies them all.
DiskImage ImageAfterCut(const DiskImage& initial, const fs::path& root,
                        const std::vector<DiskStep>& steps, std::size_t cut, UnsyncedData unsynced,
                        std::mt19937& random) {
  DiskImage image = initial;
  for (std::size_t i = 0; i < cut && i < steps.size(); ++i) Apply(image, root, steps[i]);
  LoseUnsyncedData(image, unsynced, random);
  return image;
}

// Here each disk keeps a beginning of its own steps, independently of the others, so a later step
// on one disk may survive while an earlier one on another is lost.
DiskImage ImageAfterCut(const DiskImage& initial, const fs::path& root,
                        const std::vector<DiskStep>& steps, std::size_t cut, UnsyncedData unsynced,
                        std::mt19937& random, const DiskOf& disk_of) {
  const std::size_t done = std::min(cut, steps.size());
  // Each step's disk, each disk's count of steps and the count its last folder sync makes durable.
  std::vector<int> disk(done);
  std::map<int, std::size_t> given, durable;
  for (std::size_t i = 0; i < done; ++i) {
    const DiskStep& step = steps[i];
    disk[i] = disk_of(Relative(root, step.path), IsFolderStep(step.kind));
    // A step is counted for one disk only, so a rename across two could not be kept or lost as a
    // whole.
    if (step.kind == DiskStep::Kind::kRenamed && disk_of(Relative(root, step.second), false) != disk[i]) {
      throw std::runtime_error("renommage d'un disque à l'autre : " + step.path);
    }
    ++given[disk[i]];
    // The count includes the sync itself: with a third step that is a folder sync, the disk keeps
    // at least 3.
    if (step.kind == DiskStep::Kind::kFolderSynced) durable[disk[i]] = given[disk[i]];
  }
  std::map<int, std::size_t> kept;
  for (const auto& [d, count] : given) {
    const std::size_t least = durable[d];
    // Both extremes get a third of the draws each, the rest falling anywhere between them, bounds
    // included. A disk never synced has a least of 0.
    switch (std::uniform_int_distribution<int>(0, 2)(random)) {
      case 0: kept[d] = least; break;
      case 1: kept[d] = count; break;
      default: kept[d] = std::uniform_int_distribution<std::size_t>(least, count)(random); break;
    }
  }
  DiskImage image = initial;
  std::map<int, std::size_t> applied;
  for (std::size_t i = 0; i < done; ++i) {
    // The count rises for skipped steps too, so with kept at 2 a disk's first two steps apply and
    // none after them.
    if (applied[disk[i]]++ < kept[disk[i]]) Apply(image, root, steps[i]);
  }
  LoseUnsyncedData(image, unsynced, random);
  return image;
}

RecordedAppendFile::~RecordedAppendFile() {
  if (fd_ >= 0) close(fd_);
}

// Creates the file on first use; the 4 is the length of ".csv", which follows the X's. After a
// failure path_ is unchanged.
int RecordedAppendFile::Make() {
  if (fd_ >= 0) return 0;
  std::string name = folder_ + "/journal-XXXXXX.csv";
  const int error = calls_.MakeTemporary(name, 4, fd_);
  if (error == 0) path_ = name;
  return error;
}

int RecordedAppendFile::Append(std::string_view bytes) {
  if (const int error = Make(); error != 0) return error;
  // A write may take only part of the bytes, so the rest is offered again. On an error, what was
  // already written stays.
  while (!bytes.empty()) {
    std::size_t put = 0;
    if (const int error = calls_.Write(fd_, path_, bytes.data(), bytes.size(), put); error != 0) return error;
    bytes.remove_prefix(put);
  }
  return 0;
}

int RecordedAppendFile::Sync() {
  if (const int error = Make(); error != 0) return error;
  if (const int error = calls_.SyncFile(fd_, path_); error != 0) return error;
  // The folder needs syncing once, for the file's name; the flag is set only on success, so a
  // failed sync is tried again next time.
  if (!folder_synced_) {
    if (const int error = calls_.SyncFolder(folder_); error != 0) return error;
    folder_synced_ = true;
  }
  return 0;
}

// Wipes the root first. Only durable bytes are written, so pending ones must be settled
// beforehand.
void WriteImage(const DiskImage& image, const fs::path& root) {
  fs::remove_all(root);
  fs::create_directories(root);
  for (const std::string& folder : image.folders) fs::create_directories(root / folder);
  for (const auto& [path, file] : image.files) {
    fs::create_directories((root / path).parent_path());
    std::ofstream out(root / path, std::ios::binary | std::ios::trunc);
    out.write(file.durable.data(), static_cast<std::streamsize>(file.durable.size()));
    // Closed before the test so that a failed flush is caught, and before the time is set, which a
    // later write would change.
    out.close();
    if (!out) throw std::runtime_error("écriture impossible : " + (root / path).string());
    if (file.modified) {
      const timespec times[2] = {*file.modified, *file.modified};
      if (utimensat(AT_FDCWD, (root / path).c_str(), times, 0) != 0) {
        throw std::runtime_error("date impossible à remettre : " + (root / path).string());
      }
    }
  }
}

}  // namespace classement::reliability
