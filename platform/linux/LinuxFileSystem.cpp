#include "platform/linux/LinuxFileSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/ErrorTexts.h"
#include "platform/WindowsPath.h"
#include "platform/linux/AtomicFile.h"
#include "platform/linux/NativeErrors.h"
#include "platform/linux/OwnWrites.h"
#include "platform/linux/TemporaryFile.h"

namespace classement::platform_linux {
namespace {

std::string WorkingFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
}

bool NeedsWorkingFolder(std::string_view path) {
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return false;
  if (path.size() >= 2 && path[1] == ':') return false;
  return true;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return Concat({folder, name});
  return Concat({folder, "/", name});
}

// A summary of a path's length and last sixteen bytes, where the run's paths differ (the letter's
// name, the patient's folder): the recent parses are told apart by it before their texts are
// compared.
std::uint64_t PathKey(std::string_view path) {
  std::uint64_t last[2] = {0, 0};
  const std::size_t tail = std::min<std::size_t>(path.size(), sizeof last);
  std::memcpy(reinterpret_cast<char*>(last) + sizeof last - tail, path.data() + path.size() - tail, tail);
  return ((last[0] * 0x9E3779B97F4A7C15ULL) ^ last[1]) * 0xC2B2AE3D27D4EB4FULL + path.size();
}

Status Fail(ErrorCode code, const std::string& context, const std::string& description) {
  return Status::Failure(code, context, description);
}

const char kAmbiguousText[] =
    "Plusieurs fichiers ou dossiers portent ce nom, à la casse des lettres près.";
const char kInvalidNameText[] = "Ce nom de fichier ou de dossier n'est pas valable.";
const char kNotAFileText[] = "Ce fichier n'existe pas.";
const char kFolderTakenText[] = "Un dossier porte déjà ce nom.";
const char kFileWhereFolderText[] = "Un fichier porte le nom d'un dossier du chemin.";
const char kFileTakenText[] = "Un fichier porte déjà ce nom.";
const char kSameFileText[] = "La source et la destination sont le même fichier.";

// Copies the whole of `in` to `out`; 0 or errno.
int CopyData(int in, TemporaryFile& out) {
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (const int error = out.Append(buffer.data(), static_cast<std::size_t>(got)); error != 0) return error;
  }
}

// The same file, untouched since `before` was taken: same identity, size, modification and change
// times. A write into the file, a truncation, or another file renamed over the name all differ.
bool Unchanged(const struct stat& before, const struct stat& now) {
  return before.st_dev == now.st_dev && before.st_ino == now.st_ino && before.st_size == now.st_size &&
         before.st_mtim.tv_sec == now.st_mtim.tv_sec && before.st_mtim.tv_nsec == now.st_mtim.tv_nsec &&
         before.st_ctim.tv_sec == now.st_ctim.tv_sec && before.st_ctim.tv_nsec == now.st_ctim.tv_nsec;
}

class OpenFile {
 public:
  explicit OpenFile(const std::string& native) : fd_(open(native.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Reads up to `size` bytes, fewer only at the end of the file; -1 on an error.
ssize_t ReadFull(int fd, char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, data + done, size - done);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

std::optional<bool> SameBytes(const std::string& a, const std::string& b) {
  const OpenFile first(a);
  const OpenFile second(b);
  if (first.fd() < 0 || second.fd() < 0) return std::nullopt;
  struct stat one {};
  struct stat two {};
  if (fstat(first.fd(), &one) != 0 || fstat(second.fd(), &two) != 0) return std::nullopt;
  if (!S_ISREG(one.st_mode) || !S_ISREG(two.st_mode)) return std::nullopt;
  if (one.st_dev == two.st_dev && one.st_ino == two.st_ino) return true;
  if (one.st_size != two.st_size) return false;
  std::vector<char> left(64 * 1024);
  std::vector<char> right(left.size());
  for (;;) {
    const ssize_t got = ReadFull(first.fd(), left.data(), left.size());
    const ssize_t other = ReadFull(second.fd(), right.data(), right.size());
    if (got < 0 || other < 0) return std::nullopt;
    if (got != other || std::memcmp(left.data(), right.data(), static_cast<std::size_t>(got)) != 0) return false;
    if (got == 0) return true;
  }
}

}  // namespace

LinuxFileSystem::LinuxFileSystem(std::string prefix, FolderWatching watching)
    : prefix_(std::move(prefix)), index_(watching), own_writes_seen_(OwnWrites::Process().generation()) {
  while (prefix_.size() > 1 && prefix_.back() == '/') prefix_.pop_back();
}

LinuxFileSystem::~LinuxFileSystem() {
  if (facts_folder_fd_ >= 0) close(facts_folder_fd_);
}

std::shared_ptr<const ParsedPath> LinuxFileSystem::Parse(const std::string& path) {
  if (NeedsWorkingFolder(path)) {
    return std::make_shared<const ParsedPath>(ParseWindowsPath(path, prefix_, WorkingFolder()));
  }
  // A path with its drive or share depends on nothing else: the run names each path several times
  // in a row (asked about, then moved from or to), and parses it once; and most paths it names are
  // a name in a folder it has just named (a letter in the letters folder or in a patient folder).
  if (auto known = RecentParse(path)) return known;
  std::shared_ptr<const ParsedPath> folder;
  const auto cut = path.rfind('\\');
  const std::string_view folder_path = std::string_view(path).substr(0, cut == std::string::npos ? 0 : cut);
  if (cut != std::string::npos && cut >= 2 && !NeedsWorkingFolder(folder_path)) {
    folder = RecentParse(folder_path);
    if (folder == nullptr) {
      ParsedPath& slot = KeepParse(folder_path, folder);
      slot = ParseWindowsPath(folder_path, prefix_, "");
      slot.serial = ++last_serial_;
    }
  }
  std::shared_ptr<const ParsedPath> parsed;
  ParsedPath& slot = KeepParse(path, parsed);
  if (folder != nullptr && folder->valid) {
    WithName(*folder, std::string_view(path).substr(cut + 1), slot);
    slot.folder_serial = slot.names.size() == folder->names.size() + 1 ? folder->serial : 0;
  } else {
    slot = ParseWindowsPath(path, prefix_, "");
  }
  slot.serial = ++last_serial_;
  return parsed;
}

std::shared_ptr<const ParsedPath> LinuxFileSystem::RecentParse(std::string_view path) {
  const std::uint64_t key = PathKey(path);
  for (ParsedEntry& entry : parsed_) {
    if (entry.key != key || entry.parsed == nullptr || entry.path != path) continue;
    // Found again: it trades places with the newest, so that a path named over and over (the
    // letters folder) is not the next one written over.
    ParsedEntry& newest = parsed_[(next_parsed_ + parsed_.size() - 1) % parsed_.size()];
    if (&entry != &newest) std::swap(entry, newest);
    return newest.parsed;
  }
  return nullptr;
}

ParsedPath& LinuxFileSystem::KeepParse(std::string_view path, std::shared_ptr<const ParsedPath>& kept) {
  ParsedEntry& entry = parsed_[next_parsed_];
  next_parsed_ = (next_parsed_ + 1) % parsed_.size();
  entry.path.assign(path);
  entry.key = PathKey(path);
  // The slot's parse is written over in place (its storage reused) unless a caller still holds it.
  if (entry.parsed == nullptr || entry.parsed.use_count() != 1) entry.parsed = std::make_shared<ParsedPath>();
  kept = entry.parsed;
  return *entry.parsed;
}

LinuxFileSystem::Place LinuxFileSystem::Locate(const std::string& path) {
  CatchUp();
  return Walk(path, false, Context("accès à ", path));
}

LinuxFileSystem::Place LinuxFileSystem::Walk(const std::string& path, bool create_folders,
                                             const Context& context, bool second_look) {
  Place place;
  const auto parsed_path = Parse(path);
  const ParsedPath& parsed = *parsed_path;
  if (!parsed.valid) {
    place.status = Fail(ErrorCode::kInvalidName, context, kInvalidNameText);
    return place;
  }
  place.trailing_separator = parsed.trailing_separator;
  if (parsed.names.empty()) {
    const std::string& folder = parsed.base;
    place.native = folder;
    if (stat(folder.c_str(), &place.info) == 0) {
      place.exists = true;
    } else if (errno != ENOENT && errno != ENOTDIR) {
      place.status = StatusFromErrno(errno, context);
    }
    return place;
  }
  std::vector<std::string>& matches = matches_;
  std::vector<FolderIndex::Kind>& kinds = kinds_;
  struct stat folder_info {};
  bool folder_known = false;  // folder_info is a fresh stat of `folder`
  // The folder levels earlier walks proved are crossed without a system call; their set, trusted,
  // needs no stat either.
  std::string folder;
  const std::size_t first =
      index_.CrossKnownFolders(parsed.base, parsed.names, parsed.names.size() - 1, &folder,
                               parsed.folder_serial);
  if (first == 0) folder = parsed.base;
  std::string parent;  // the folder holding `folder`, when the previous level proved it
  for (std::size_t level = first; level < parsed.names.size(); ++level) {
    const std::string& wanted = parsed.names[level];
    const bool last = level + 1 == parsed.names.size();
    bool settled = false;
    // A name the set holds may have gone since: then the set is renewed and the level done again.
    for (int attempt = 0; attempt < 3 && !settled; ++attempt) {
      // A trusted set (watched, or on a share) answers without a system call.
      bool from_trusted_set = !folder_known && index_.FindTrusted(folder, wanted, &matches, &kinds);
      if (!from_trusted_set) {
        kinds.clear();
        if (const int error = index_.Find(folder, wanted, matches, folder_known ? &folder_info : nullptr);
            error != 0) {
          if ((error == ENOENT || error == ENOTDIR) && !folder_known && level > 0 && !second_look) {
            // A folder a trusted set vouched for is gone: that set is stale (on a share, another
            // machine removed the folder). It is listed again, and the whole path walked again.
            if (parent.empty()) {
              index_.ForgetAll();
            } else {
              index_.Forget(parent);
            }
            return Walk(path, create_folders, context, /*second_look=*/true);
          }
          place.status = StatusFromErrno(error, context);
          return place;
        }
        // The set listed just now may be trusted: it then knows what its entries are.
        from_trusted_set = index_.FindTrusted(folder, wanted, nullptr, &kinds);
      }
      if (!parent.empty()) {
        index_.RememberSubfolder(parent, parsed.names[level - 1], folder, folder_known ? &folder_info : nullptr);
      }
      if (matches.size() > 1) {
        place.status = Fail(ErrorCode::kAmbiguous, context, kAmbiguousText);
        return place;
      }
      if (matches.empty()) {
        const bool may_create = create_folders && level >= parsed.fixed;
        if (last && !may_create) {
          place.native = Join(folder, wanted);
          place.folder = std::move(folder);
          place.name = wanted;
          place.written = wanted;
          return place;
        }
        if (!may_create) {
          place.status = StatusFromErrno(ENOENT, context);
          return place;
        }
        const std::string created = Join(folder, wanted);
        if (const int error = calls_->MakeFolder(created); error != 0) {
          if (error == EEXIST || (error == ENOENT && from_trusted_set)) {
            // Made by someone else meanwhile, or the folder gone: look again.
            CatchUp();
            index_.Forget(folder);
            folder_known = false;
            continue;
          }
          place.status = StatusFromErrno(error, context);
          return place;
        }
        index_.NoteNewFolder(folder, wanted, created);
        matches.assign(1, wanted);
        kinds.assign(1, FolderIndex::Kind::kFolder);
      }
      std::string candidate = Join(folder, matches.front());
      const FolderIndex::Kind kind = kinds.size() == 1 ? kinds.front() : FolderIndex::Kind::kUnknown;
      if (last && kind != FolderIndex::Kind::kUnknown) {
        // The trusted set knows what the entry is: no stat needed to tell a file from a folder.
        place.folder = std::move(folder);
        place.name = std::move(matches.front());
        place.written = wanted;
        place.native = std::move(candidate);
        place.exists = true;
        place.info.st_mode = kind == FolderIndex::Kind::kFile ? S_IFREG : S_IFDIR;
        place.identified = false;
        place.kind = kind;
        return place;
      }
      if (kind == FolderIndex::Kind::kFolder) {
        // A folder on the way, known as one: crossed without a stat.
        parent = std::move(folder);
        folder = std::move(candidate);
        folder_known = false;
        settled = true;
        continue;
      }
      struct stat info {};
      if (stat(candidate.c_str(), &info) != 0) {
        if (errno == ENOENT) {
          index_.Forget(folder);
          folder_known = false;
          continue;
        }
        place.status = StatusFromErrno(errno, context);
        return place;
      }
      if (last) {
        place.folder = std::move(folder);
        place.name = std::move(matches.front());
        place.written = wanted;
        place.native = std::move(candidate);
        place.exists = true;
        place.info = info;
        return place;
      }
      if (!S_ISDIR(info.st_mode)) {
        // In a path to create, the name is taken; in a path to reach, the path does not exist.
        place.status = Fail(create_folders ? ErrorCode::kAlreadyExists : ErrorCode::kNotFound,
                            context, kFileWhereFolderText);
        return place;
      }
      parent = std::move(folder);
      folder = std::move(candidate);
      folder_info = info;
      folder_known = true;
      settled = true;
    }
    if (!settled) {
      place.status = StatusFromErrno(EAGAIN, context);
      return place;
    }
  }
  return place;  // not reached: the last level returns
}

bool LinuxFileSystem::AnyMatch(const std::string& folder, const ParsedPath& parsed,
                               std::size_t level, bool want_folder, const struct stat* known,
                               const std::string* parent) {
  std::vector<std::string> matches;
  std::vector<FolderIndex::Kind> kinds;
  const std::string& name = parsed.names[level];
  // A trusted set answers without a system call, and knows what its entries are.
  if (known != nullptr || !index_.FindTrusted(folder, name, &matches, &kinds)) {
    if (index_.Find(folder, name, matches, known) != 0) return false;
    index_.FindTrusted(folder, name, nullptr, &kinds);
  }
  // A folder reached as the one match of its name is proven, as a walk proves it: later questions
  // about paths through it cross it without looking again.
  if (parent != nullptr) index_.RememberSubfolder(*parent, parsed.names[level - 1], folder, known);
  const bool last = level + 1 == parsed.names.size();
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const std::string candidate = Join(folder, matches[i]);
    const FolderIndex::Kind kind = kinds.size() == matches.size() ? kinds[i] : FolderIndex::Kind::kUnknown;
    const std::string* holder = matches.size() == 1 ? &folder : nullptr;
    if (kind != FolderIndex::Kind::kUnknown) {
      if (last) {
        if (kind == (want_folder ? FolderIndex::Kind::kFolder : FolderIndex::Kind::kFile)) return true;
      } else if (kind == FolderIndex::Kind::kFolder &&
                 AnyMatch(candidate, parsed, level + 1, want_folder, nullptr, holder)) {
        return true;
      }
      continue;
    }
    struct stat info {};
    if (stat(candidate.c_str(), &info) != 0) continue;
    if (last) {
      if (want_folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) return true;
    } else if (S_ISDIR(info.st_mode) && AnyMatch(candidate, parsed, level + 1, want_folder, &info, holder)) {
      return true;
    }
  }
  return false;
}

bool LinuxFileSystem::Exists(const std::string& path, bool want_folder) {
  const auto parsed_path = Parse(path);
  const ParsedPath& parsed = *parsed_path;
  if (!parsed.valid) return false;
  if (!want_folder && (parsed.trailing_separator || parsed.names.empty())) return false;
  auto proves = [want_folder](const std::string& native) {
    struct stat info {};
    if (stat(native.c_str(), &info) != 0) return false;
    return want_folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
  };
  if (parsed.names.empty()) return proves(parsed.base);
  CatchUp();
  // 0. A folder a walk proved, whose parent's notices have said nothing of it since, is there: the
  // run asks this of every letter's patient folder.
  if (want_folder) {
    if (index_.CrossKnownFolders(parsed.base, parsed.names, parsed.names.size(), nullptr, parsed.serial) ==
        parsed.names.size()) {
      return true;
    }
  }
  // 1. The folder levels earlier walks proved and the trusted set of the last folder answer without
  // a system call when the name is absent or when the set knows what the entry is, with one stat
  // per match otherwise.
  std::string folder;
  std::vector<std::string>& matches = matches_;
  std::vector<FolderIndex::Kind>& kinds = kinds_;
  matches.clear();
  const std::size_t known =
      index_.CrossKnownFolders(parsed.base, parsed.names, parsed.names.size() - 1, &folder,
                               parsed.folder_serial);
  if (known == 0) folder = parsed.base;
  if (known > 0 && known + 1 == parsed.names.size() &&
      index_.FindTrusted(folder, parsed.names.back(), nullptr, &kinds)) {
    const FolderIndex::Kind wanted = want_folder ? FolderIndex::Kind::kFolder : FolderIndex::Kind::kFile;
    bool unknown = false;
    for (const FolderIndex::Kind kind : kinds) {
      if (kind == wanted) return true;
      unknown = unknown || kind == FolderIndex::Kind::kUnknown;
    }
    // Entries whose kind the set does not know take a stat each.
    if (unknown) index_.FindTrusted(folder, parsed.names.back(), &matches, &kinds);
    bool stale = false;
    for (std::size_t i = 0; unknown && i < matches.size(); ++i) {
      if (kinds[i] != FolderIndex::Kind::kUnknown) continue;
      struct stat info {};
      if (stat(Join(folder, matches[i]).c_str(), &info) != 0) {
        stale = true;  // gone since its notice was read: let the full walk settle it
        continue;
      }
      if (want_folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) return true;
    }
    if (!stale) return false;
  }
  // Past levels crossed through trusted sets, step 4 answers from the sets (listing a folder once
  // at most): the guesses of steps 2 and 3 would only add a stat.
  if (known == 0) {
    // 2. The names the folder sets matched last time, with no freshness check: a stale guess
    // fails its stat.
    std::string guess = folder;
    std::size_t guessed = 0;
    for (; guessed < parsed.names.size(); ++guessed) {
      const auto match = index_.Guess(guess, parsed.names[guessed]);
      if (!match) break;
      guess = Join(guess, *match);
    }
    if (guessed == parsed.names.size() && proves(guess)) return true;
    // 3. The path exactly as written, unless the folder holding the name has a set already (then
    // step 4 answers from it without listing anything). This spares listing a large folder to
    // find one name written in its own case.
    const bool parent_known = guessed + 1 == parsed.names.size() && index_.Knows(guess);
    if (!parent_known) {
      std::string exact = parsed.base;
      for (const std::string& name : parsed.names) exact = Join(exact, name);
      if (exact != guess && proves(exact)) return true;
    }
  }
  // 4. Every level from the last one crossed, each set checked; an ambiguous level tries each entry.
  return AnyMatch(folder, parsed, known, want_folder, nullptr);
}

bool LinuxFileSystem::FileExists(const std::string& path) { return Exists(path, false); }

bool LinuxFileSystem::FolderExists(const std::string& path) { return Exists(path, true); }

Status LinuxFileSystem::CreateFolder(const std::string& path) {
  CatchUp();
  const Context context("création du dossier ", path);
  const Place place = Walk(path, false, context);
  if (!place.status.ok()) return place.status;
  if (place.exists) return StatusFromErrno(EEXIST, context);
  const auto parsed = Parse(path);
  if (place.folder.empty() || parsed->names.size() <= parsed->fixed) {
    return StatusFromErrno(ENOENT, context);  // a drive or a share is never created
  }
  if (const int error = calls_->MakeFolder(place.native); error != 0) {
    if (error == EEXIST || error == ENOENT) Contradicted(place.folder);
    return StatusFromErrno(error, context);
  }
  index_.NoteNewFolder(place.folder, place.name, place.native);
  return Status::Ok();
}

Status LinuxFileSystem::ForceFolders(const std::string& path) {
  CatchUp();
  const Context context("création du dossier ", path);
  const Place place = Walk(path, true, context);
  if (!place.status.ok()) return place.status;
  if (!place.exists) return StatusFromErrno(ENOENT, context);
  if (!S_ISDIR(place.info.st_mode)) return Fail(ErrorCode::kAlreadyExists, context, kFileWhereFolderText);
  return Status::Ok();
}

Status LinuxFileSystem::PlaceCopy(const std::string& source, const Place& target,
                                  const Context& context, struct stat* copied) {
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return StatusFromErrno(errno, context);
  struct stat source_info {};
  if (fstat(in, &source_info) != 0) {
    const int error = errno;
    close(in);
    return StatusFromErrno(error, context);
  }
  if (copied != nullptr) *copied = source_info;
  TemporaryFile copy(*calls_);
  int error = copy.Create(target.folder);
  if (error == 0) error = CopyData(in, copy);
  close(in);
  if (error == 0 && fchmod(copy.fd(), source_info.st_mode & 0777) != 0) error = errno;
  if (error == 0) {
    const timespec times[2] = {source_info.st_atim, source_info.st_mtim};
    // Keeping the date is not a condition of the copy; an undo recognises the letter by it, and
    // refuses to move back a copy whose date did not follow.
    (void)calls_->SetTimes(copy.fd(), copy.path(), times);
  }
  // Over the existing entry (whatever its case) so that the name is never free in between. The
  // copy's new name must then reach the disk before anything else happens: between two disks, the
  // folder's sync alone orders it before the removal of the source on the other one. Until it has
  // succeeded the copy is not made sure of, and the caller leaves the source where it is.
  bool renamed = false;
  // A name believed free is never taken from a file another program put there meanwhile.
  if (error == 0) error = copy.PlaceAt(target.native, renamed, /*replace=*/target.exists);
  if (renamed) index_.NoteAdded(target.folder, target.name, FolderIndex::Kind::kFile);
  if (error != 0) return StatusFromErrno(error, context);
  return Status::Ok();
}

Status LinuxFileSystem::FixCase(const Place& target, FolderIndex::Kind kind, const Context& context) {
  // The file now lies under the existing entry's name; it takes the case written by the caller.
  if (target.name == target.written) return Status::Ok();
  const std::string wanted = Join(target.folder, target.written);
  if (const int error = calls_->RenameNoReplace(target.native, wanted); error != 0) {
    return StatusFromErrno(error, context);
  }
  index_.NoteRemoved(target.folder, target.name);
  index_.NoteAdded(target.folder, target.written, kind);
  return Status::Ok();
}

// What a copy and a move check before they act: the source is a file, the target a name that a
// file may take and not the source itself. Clears the target folder of crash leftovers.
Status LinuxFileSystem::PrepareTransfer(const std::string& from, const std::string& to,
                                        const Context& context, Place& source, Place& target) {
  CatchUp(true);
  source = Walk(from, false, context);
  if (!source.status.ok()) return source.status;
  if (!source.exists || !S_ISREG(source.info.st_mode)) return Fail(ErrorCode::kNotFound, context, kNotAFileText);
  target = Walk(to, false, context);
  if (!target.status.ok()) return target.status;
  if (target.folder.empty() || target.trailing_separator) {
    return Fail(ErrorCode::kInvalidName, context, kInvalidNameText);
  }
  if (target.exists) {
    if (S_ISDIR(target.info.st_mode)) return Fail(ErrorCode::kAlreadyExists, context, kFolderTakenText);
    // Telling the same file under two names needs both identities.
    int error = Identify(source);
    if (error == 0) error = Identify(target);
    if (error != 0) return StatusFromErrno(error, context);
    if (target.info.st_dev == source.info.st_dev && target.info.st_ino == source.info.st_ino) {
      return Fail(ErrorCode::kAlreadyExists, context, kSameFileText);
    }
  }
  SweepLeftovers(target.folder);
  return Status::Ok();
}

Status LinuxFileSystem::CopyFile(const std::string& from, const std::string& to) {
  const Context context("copie de ", from, " vers ", to);
  for (int attempt = 0;; ++attempt) {
    Place source, target;
    if (Status ready = PrepareTransfer(from, to, context, source, target); !ready.ok()) return ready;
    if (Status placed = PlaceCopy(source.native, target, context); !placed.ok()) {
      // A source gone or a target come since the sets were made: decide again from the disk.
      if (attempt == 0 && (placed.code() == ErrorCode::kNotFound || placed.code() == ErrorCode::kAlreadyExists)) {
        Contradicted(source.folder);
        Contradicted(target.folder);
        continue;
      }
      return placed;
    }
    (void)FixCase(target, FolderIndex::Kind::kFile, context);  // the copy is complete under the name either way
    return Status::Ok();
  }
}

Status LinuxFileSystem::MoveFile(const std::string& from, const std::string& to) { return Move(from, to, true); }

Status LinuxFileSystem::MoveFileIfFree(const std::string& from, const std::string& to) {
  return Move(from, to, false);
}

Status LinuxFileSystem::Move(const std::string& from, const std::string& to, bool replace) {
  const Context context("déplacement de ", from, " vers ", to);
  // A source gone, or a target come, since the sets were made: decide once more from the disk.
  if (std::optional<Status> moved = MoveOnce(from, to, replace, context, /*may_retry=*/true)) return *moved;
  return *MoveOnce(from, to, replace, context, /*may_retry=*/false);
}

std::optional<Status> LinuxFileSystem::MoveOnce(const std::string& from, const std::string& to, bool replace,
                                                const Context& context, bool may_retry) {
  Place source, target;
  if (Status ready = PrepareTransfer(from, to, context, source, target); !ready.ok()) return ready;
  // The walk to the target told whether a file bears its name: no second look is needed.
  if (!replace && target.exists) return Fail(ErrorCode::kAlreadyExists, context, kFileTakenText);
  // A rename moves the entry itself: a link is moved as a link, never followed. A name believed
  // free is never taken from a file another program put there meanwhile.
  const int renamed = moves_by_copy_  ? EXDEV
                      : target.exists ? calls_->Rename(source.native, target.native)
                                      : RenameIfFree(source.native, target.native, target.folder);
  const bool moved_entry = renamed == 0;
  if (moved_entry) {
    index_.NoteRemoved(source.folder, source.name);
    // The entry itself moved: a plain file when the set knew it as one, else perhaps a link.
    index_.NoteAdded(target.folder, target.name, source.kind);
  } else if (renamed == EXDEV) {
    // A copy of a link would be a copy of whatever file it leads to, which is no letter of ours.
    struct stat entry {};
    if (lstat(source.native.c_str(), &entry) != 0) return StatusFromErrno(errno, context);
    if (S_ISLNK(entry.st_mode)) return Fail(ErrorCode::kOther, context, error_texts::kLinkNotCopied);
    // Another file system: the complete copy reaches the disk before the source goes, and the source
    // goes only while it is still what was copied (a letter saved while it was being copied is
    // copied again).
    for (int attempt = 1;; ++attempt) {
      struct stat copied {};
      if (Status placed = PlaceCopy(source.native, target, context, &copied); !placed.ok()) {
        if (may_retry && attempt == 1 && placed.code() == ErrorCode::kAlreadyExists) {
          Contradicted(target.folder);
          return std::nullopt;
        }
        return placed;
      }
      target.exists = true;  // our own copy: the next one, if any, replaces it
      struct stat now {};
      if (lstat(source.native.c_str(), &now) != 0) return StatusFromErrno(errno, context);
      if (Unchanged(copied, now)) break;
      if (attempt == error_texts::kCopyAttempts) {
        return Fail(ErrorCode::kOther, context, error_texts::kChangedDuringCopy);
      }
    }
    if (const int error = calls_->Remove(source.native); error != 0) return StatusFromErrno(error, context);
    index_.NoteRemoved(source.folder, source.name);
  } else {
    if (may_retry && (renamed == ENOENT || renamed == EEXIST || renamed == ENOTDIR)) {
      Contradicted(source.folder);
      Contradicted(target.folder);
      return std::nullopt;
    }
    return StatusFromErrno(renamed, context);
  }
  // The file is complete under the name either way.
  (void)FixCase(target, moved_entry ? source.kind : FolderIndex::Kind::kFile, context);
  return Status::Ok();
}

int LinuxFileSystem::RenameIfFree(const std::string& from, const std::string& to, const std::string& to_folder) {
  const dev_t device = index_.DeviceOf(to_folder);
  if (device != 0 && plain_rename_devices_.contains(device)) {
    // This file system cannot refuse a taken name (as RenameNoReplace finds out each time): the
    // name is taken only when it was free an instant before.
    struct stat there {};
    if (lstat(to.c_str(), &there) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return calls_->Rename(from, to);
  }
  const int renamed = calls_->RenameNoReplace(from, to);
  if (device != 0 && DiskCalls::LastNoReplaceUnsupported()) plain_rename_devices_.insert(device);
  return renamed;
}

void LinuxFileSystem::Contradicted(const std::string& folder) {
  if (folder.empty()) return;
  CatchUp();
  index_.Forget(folder);
  swept_.erase(folder);
}

Status LinuxFileSystem::DeleteFile(const std::string& path) {
  CatchUp();
  const Context context("suppression de ", path);
  const Place place = Walk(path, false, context);
  if (!place.status.ok()) return place.status;
  if (!place.exists || !S_ISREG(place.info.st_mode) || place.trailing_separator) {
    return Fail(ErrorCode::kNotFound, context, kNotAFileText);
  }
  if (const int error = calls_->Remove(place.native); error != 0) {
    if (error == ENOENT) Contradicted(place.folder);
    return StatusFromErrno(error, context);
  }
  index_.NoteRemoved(place.folder, place.name);
  return Status::Ok();
}

Status LinuxFileSystem::RenameFile(const std::string& path, const std::string& new_name) {
  CatchUp(true);
  const Context context("renommage de ", path, " en ", new_name);
  const std::string name(WithoutTrailingDot(new_name));
  if (new_name.find('\\') != std::string::npos || !IsValidWindowsName(name)) {
    return Fail(ErrorCode::kInvalidName, context, kInvalidNameText);
  }
  const Place place = Walk(path, false, context);
  if (!place.status.ok()) return place.status;
  if (!place.exists || !S_ISREG(place.info.st_mode) || place.trailing_separator) {
    return Fail(ErrorCode::kNotFound, context, kNotAFileText);
  }
  std::vector<std::string> taken;
  if (const int error = index_.Find(place.folder, name, taken); error != 0) {
    return StatusFromErrno(error, context);
  }
  if (!taken.empty() && !(taken.size() == 1 && taken.front() == place.name)) {
    return StatusFromErrno(EEXIST, context);
  }
  if (name == place.name) return Status::Ok();
  if (const int error = calls_->RenameNoReplace(place.native, Join(place.folder, name)); error != 0) {
    if (error == ENOENT || error == EEXIST) Contradicted(place.folder);
    return StatusFromErrno(error, context);
  }
  index_.NoteRemoved(place.folder, place.name);
  index_.NoteAdded(place.folder, name, place.kind);
  return Status::Ok();
}

Status LinuxFileSystem::RemoveEmptyFolder(const std::string& path) {
  CatchUp();
  const Context context("suppression du dossier ", path);
  Place place = Walk(path, false, context);
  if (!place.status.ok()) return place.status;
  // A drive or a share is never removed; a link to a folder is not a folder here (lstat).
  struct stat own {};
  if (!place.exists || place.folder.empty() || lstat(place.native.c_str(), &own) != 0 || !S_ISDIR(own.st_mode)) {
    return Fail(ErrorCode::kNotFound, context, error_texts::kNotAFolder);
  }
  if (const int error = calls_->RemoveFolder(place.native); error != 0) {
    if (error == ENOTEMPTY || error == EEXIST) return Fail(ErrorCode::kOther, context, error_texts::kFolderNotEmpty);
    return StatusFromErrno(error, context);
  }
  index_.NoteRemoved(place.folder, place.name);
  index_.Forget(place.native);
  return Status::Ok();
}

int LinuxFileSystem::Identify(Place& place) {
  if (place.identified) return 0;
  if (stat(place.native.c_str(), &place.info) != 0) return errno;
  place.identified = true;
  return 0;
}

bool LinuxFileSystem::SameFile(const std::string& a, const std::string& b) {
  const auto first = NativePathOfFile(a);
  const auto second = NativePathOfFile(b);
  if (!first || !second) return false;
  struct stat one {};
  struct stat two {};
  if (stat(first->c_str(), &one) != 0 || stat(second->c_str(), &two) != 0) return false;
  return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

std::optional<bool> LinuxFileSystem::SameContent(const std::string& a, const std::string& b) {
  const auto first = NativePathOfFile(a);
  const auto second = NativePathOfFile(b);
  if (!first || !second) return std::nullopt;
  return SameBytes(*first, *second);
}

std::optional<std::string> LinuxFileSystem::NativePathOfFile(const std::string& path) {
  CatchUp();
  const Place place = Walk(path, false, Context("accès à ", path));
  if (!place.status.ok() || !place.exists || !S_ISREG(place.info.st_mode)) return std::nullopt;
  if (place.trailing_separator) return std::nullopt;
  return place.native;
}

std::optional<FileFacts> LinuxFileSystem::FactsOfFile(const std::string& path) {
  CatchUp();
  const Place place = Walk(path, false, Context("accès à ", path));
  if (!place.status.ok() || !place.exists || !S_ISREG(place.info.st_mode)) return std::nullopt;
  if (place.trailing_separator || place.folder.empty()) return std::nullopt;
  const ino_t listed = index_.InodeOf(place.folder);
  if (place.folder != facts_folder_ || (listed != 0 && listed != facts_folder_ino_)) {
    if (facts_folder_fd_ >= 0) close(facts_folder_fd_);
    facts_folder_fd_ = open(place.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    facts_folder_ = place.folder;
    struct stat folder {};
    facts_folder_ino_ = facts_folder_fd_ >= 0 && fstat(facts_folder_fd_, &folder) == 0 ? folder.st_ino : 0;
  }
  struct stat info {};
  if (facts_folder_fd_ < 0 || fstatat(facts_folder_fd_, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    // Gone from the folder the descriptor holds (or never opened): asked by path.
    if (facts_folder_fd_ >= 0) close(facts_folder_fd_);
    facts_folder_fd_ = -1;
    facts_folder_.clear();
    if (lstat(place.native.c_str(), &info) != 0) return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  return FileFacts{static_cast<std::int64_t>(info.st_size),
                   static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::optional<std::string> LinuxFileSystem::NativePathOfFolder(const std::string& path) {
  CatchUp();
  const Place place = Walk(path, false, Context("accès à ", path));
  if (!place.status.ok() || !place.exists || !S_ISDIR(place.info.st_mode)) return std::nullopt;
  return place.native;
}

void LinuxFileSystem::SweepLeftovers(const std::string& folder) {
  if (folder.empty()) return;
  std::vector<std::string> removed;
  std::vector<std::string> candidates;
  switch (index_.FirstSweep(folder, IsTemporaryName, candidates)) {
    case FolderIndex::Sweep::kDone:
      return;
    case FolderIndex::Sweep::kFirst:
      // The trusted set holds every name in the folder: no need to list it again.
      if (candidates.empty()) return;
      removed = RemoveLeftovers(folder, candidates, *calls_);
      break;
    case FolderIndex::Sweep::kNoTrustedSet:
      if (!swept_.insert(folder).second) return;
      removed = RemoveLeftovers(folder, *calls_);
      break;
  }
  for (const std::string& name : removed) index_.NoteRemoved(folder, name);
}

std::optional<std::string> LinuxFileSystem::WindowsPathOfNative(const std::string& native_path) {
  return WindowsPathInPrefix(prefix_, native_path);
}

void LinuxFileSystem::CatchUp(bool moves) {
  // Read on every call: the coarse clock (a few milliseconds) is cheaper, and fine for a gap of
  // seconds.
  timespec clock{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &clock);
  const auto now = std::chrono::seconds(clock.tv_sec) + std::chrono::nanoseconds(clock.tv_nsec);
  if (index_.InBurst() && now - last_call_ > busy_gap_) index_.EndBurst();
  if (moves && busy_gap_.count() > 0) index_.BeginBurst();
  last_call_ = now;
  index_.CatchUp();
  if (OwnWrites::Process().generation() == own_writes_seen_) return;
  std::vector<std::string> folders;
  if (OwnWrites::Process().Since(own_writes_seen_, folders, own_writes_seen_)) {
    for (const std::string& folder : folders) index_.Forget(folder);
  } else {
    index_.ForgetAll();
  }
}

void LinuxFileSystem::Published(const std::string& folder) {
  // The other objects forget the folder's set; this one knows already what changed in it.
  const bool current = OwnWrites::Process().generation() == own_writes_seen_;
  const std::uint64_t generation = OwnWrites::Process().Publish(folder);
  if (current) own_writes_seen_ = generation;
}

void LinuxFileSystem::NoteAdded(const std::string& folder, const std::string& name) {
  index_.NoteAdded(folder, name);
  Published(folder);
}

void LinuxFileSystem::NoteRemoved(const std::string& folder, const std::string& name) {
  index_.NoteRemoved(folder, name);
  Published(folder);
}

Status LinuxFileSystem::ReplaceWholeFile(const std::string& path, const std::string& bytes) {
  const Status written = FileSystem::ReplaceWholeFile(path, bytes);
  if (!written.ok()) return written;
  // Written through its native path: the sets learn of it here.
  CatchUp();
  const Place place = Walk(path, false, Context("écriture de ", path));
  if (place.status.ok() && !place.folder.empty()) {
    if (!place.exists) index_.NoteAdded(place.folder, place.name, FolderIndex::Kind::kFile);
    Published(place.folder);
  }
  return written;
}

}  // namespace classement::platform_linux
