#include "platform/linux/FolderIndex.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace classement::platform_linux {
namespace {

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::size_t kSmallFolder = 4096;

// File systems whose change notices cover every change (no other machine writes to them).
bool IsLocalFileSystem(const std::string& folder) {
  struct statfs info {};
  if (statfs(folder.c_str(), &info) != 0) return false;
  static constexpr std::array<std::uint64_t, 9> kLocal{
      0xEF53,      // ext2/3/4
      0x58465342,  // xfs
      0x9123683E,  // btrfs
      0x01021994,  // tmpfs
      0xF2F52010,  // f2fs
      0x794C7630,  // overlayfs
      0x2FC12FC1,  // zfs
      0xCA451A4E,  // bcachefs
      0x3153464A,  // jfs
  };
  const auto type = static_cast<std::uint64_t>(static_cast<std::uint32_t>(info.f_type));
  for (const auto local : kLocal) {
    if (type == local) return true;
  }
  return false;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9; }

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

FolderIndex::Kind KindOfListed(unsigned char type) {
  if (type == DT_REG) return FolderIndex::Kind::kFile;
  if (type == DT_DIR) return FolderIndex::Kind::kFolder;
  return FolderIndex::Kind::kUnknown;  // a link, a device, or a file system that does not say
}

}  // namespace

FolderIndex::FolderIndex(FolderWatching watching) : watching_(watching) {
  if (watching == FolderWatching::kNotices) inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

FolderIndex::~FolderIndex() {
  if (inotify_ >= 0) close(inotify_);
}

void FolderIndex::CatchUp() {
  if (inotify_ < 0 || watches_.empty()) return;
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(inotify_, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      own_notices_.clear();  // every notice of our changes so far has been read
      return;  // EAGAIN: nothing more queued
    }
    // A read hands over every queued notice that fits: when room for the longest one was left,
    // the queue was empty once this read took its share, and a second read would only say so.
    const bool drained = static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer;
    for (ssize_t at = 0; at < got;) {
      inotify_event event{};
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof(inotify_event);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        // Some notices were lost: nothing we hold can be trusted.
        for (const auto& [watch, folder] : watches_) inotify_rm_watch(inotify_, watch);
        watches_.clear();
        folders_.clear();
        subfolders_.Clear();
        SetsChanged();
        own_notices_.clear();
        continue;
      }
      // A notice of our own change: the set already holds what it says (and knows more, the kind
      // of the entry). A folder's notice is still applied: it forgets the paths that crossed it.
      const bool own = !own_notices_.empty() && own_notices_.front().watch == event.wd &&
                       (own_notices_.front().mask & event.mask) != 0 && event.len != 0 &&
                       own_notices_.front().name == name;
      if (own) {
        own_notices_.pop_front();
        if ((event.mask & IN_ISDIR) == 0) continue;
      }
      const auto found = watches_.find(event.wd);
      if (found == watches_.end()) continue;
      const std::string folder = found->second;
      if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
        Drop(folder);
        continue;
      }
      if (event.len == 0) continue;
      const std::string entry_name(name);
      // A folder gone from its place takes every path below it along: which of them went through
      // it is not worth working out for so rare an event.
      if ((event.mask & IN_ISDIR) != 0 && (event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
        subfolders_.Clear();
        ForgetCrossings();
      }
      if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
        Add(folder, entry_name, (event.mask & IN_ISDIR) != 0 ? Kind::kFolder : Kind::kUnknown);
      }
      if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) Remove(folder, entry_name);
    }
    if (drained) {
      own_notices_.clear();
      return;
    }
  }
}

void FolderIndex::BeginBurst() {
  if (watching_ != FolderWatching::kNotices || bursting_) return;
  CatchUp();
  // Closing the notices' descriptor takes every watch away at once.
  if (inotify_ >= 0) close(inotify_);
  inotify_ = -1;
  for (auto& [folder, entry] : folders_) {
    entry->watched = false;
    entry->watch = -1;
  }
  watches_.clear();
  own_notices_.clear();
  bursting_ = true;
}

void FolderIndex::EndBurst() {
  if (!bursting_) return;
  bursting_ = false;
  ForgetAll();
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

void FolderIndex::ForgetSubfolder(const Folder* parent, std::string_view name) {
  if (subfolders_.empty()) return;
  const auto of_parent = [parent](const auto& proven) { return proven.value.parent == parent; };
  if (subfolders_.EraseFirst(name, of_parent, ScopeOf(parent))) ForgetCrossings();
}

std::size_t FolderIndex::CrossKnownFolders(const std::string& base,
                                           const std::vector<std::string>& names,
                                           std::size_t levels, std::string* folder,
                                           std::uint64_t key) const {
  if (subfolders_.empty() || levels == 0) return 0;
  levels = std::min(levels, names.size());
  // A crossing of exactly the first `count` names from `base`.
  const auto covers = [&](const Crossing& crossing, std::size_t count) {
    return crossing.valid && crossing.names.size() == count && crossing.base == base &&
           std::equal(crossing.names.begin(), crossing.names.end(), names.begin());
  };
  const Crossing* known = nullptr;
  if (key != 0) {
    for (const Crossing& crossing : crossings_) {
      if (crossing.valid && crossing.key == key && crossing.names.size() == levels) {
        known = &crossing;
        break;
      }
    }
  }
  if (known == nullptr) {
    for (Crossing& crossing : crossings_) {
      if (!covers(crossing, levels)) continue;
      if (key != 0) crossing.key = key;
      known = &crossing;
      break;
    }
  }
  if (known != nullptr) {
    if (known->crossed > 0) {
      if (folder != nullptr) *folder = known->folder;
      Remember(known->folder, known->entry);  // its set is the one asked for next
    }
    return known->crossed;
  }
  Crossing& crossing = crossings_[next_crossing_];
  next_crossing_ = (next_crossing_ + 1) % crossings_.size();
  // The levels above the last were often crossed a moment ago (the letters folder, before one of
  // its patient folders): that crossing is carried on by one level.
  const Crossing* above = nullptr;
  for (const Crossing& other : crossings_) {
    if (&other != &crossing && levels > 1 && other.crossed == levels - 1 && covers(other, levels - 1)) {
      above = &other;
      break;
    }
  }
  if (above != nullptr) {
    crossing.crossed = CrossFrom(above->entry, above->folder, names, levels - 1, levels,
                                 crossing.folder, crossing.entry);
  } else {
    crossing.crossed = CrossFrom(Lookup(base), base, names, 0, levels, crossing.folder, crossing.entry);
  }
  crossing.base = base;
  crossing.names.assign(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(levels));
  crossing.valid = true;
  crossing.key = key;
  if (crossing.crossed > 0) {
    if (folder != nullptr) *folder = crossing.folder;
    Remember(crossing.folder, crossing.entry);
  }
  return crossing.crossed;
}

void FolderIndex::ForgetCrossings() {
  for (Crossing& crossing : crossings_) crossing.valid = false;
}

FolderIndex::Folder* FolderIndex::Lookup(const std::string& folder) const {
  for (const RecentSet& recent : recent_sets_) {
    if (recent.entry != nullptr && recent.folder == folder) return recent.entry;
  }
  const auto found = folders_.find(folder);
  if (found == folders_.end()) return nullptr;
  Remember(folder, found->second.get());
  return found->second.get();
}

void FolderIndex::Remember(const std::string& folder, Folder* entry) const {
  for (const RecentSet& recent : recent_sets_) {
    if (recent.entry == entry && recent.folder == folder) return;
  }
  RecentSet& recent = recent_sets_[next_recent_set_];
  next_recent_set_ = (next_recent_set_ + 1) % recent_sets_.size();
  recent.folder = folder;
  recent.entry = entry;
}

void FolderIndex::SetsChanged() {
  for (RecentSet& recent : recent_sets_) recent.entry = nullptr;
  ForgetCrossings();
}

std::size_t FolderIndex::CrossFrom(Folder* parent, const std::string& native, const std::vector<std::string>& names,
                                   std::size_t crossed, std::size_t levels, std::string& folder,
                                   Folder*& entry) const {
  if (parent == nullptr) return 0;
  folder.assign(native);
  while (crossed < levels && crossed < names.size()) {
    const Subfolders::Entry* found = ProvenSubfolder(parent, names[crossed]);
    if (found == nullptr) break;
    if (folder.empty() || folder.back() != '/') folder.push_back('/');
    folder.append(found->name());
    parent = found->value.entry;
    ++crossed;
  }
  if (crossed > 0) entry = parent;
  return crossed;
}

void FolderIndex::RememberSubfolder(const std::string& folder, std::string_view name,
                                    const std::string& native, const struct stat* info) {
  const auto parent = folders_.find(folder);
  if (parent == folders_.end() || !parent->second->trusted) return;
  const auto child = folders_.find(native);
  if (child == folders_.end() || !child->second->trusted) return;
  if (info != nullptr) {
    if (child->second->dev != info->st_dev || child->second->ino != info->st_ino) return;
  } else {
    // Without a stat, the parent's set must know the entry as a folder, and only it under that name.
    int folders = 0, others = 0;
    parent->second->names.ForEachMatch(name, [&](const Names::Entry& match) {
      (match.value == Kind::kFolder ? folders : others) += 1;
      return true;
    });
    if (folders != 1 || others != 0) return;
  }
  // The subfolder is kept under its name on the disk, the last of its native path.
  const bool below = !folder.empty() && native.size() > folder.size() && native.starts_with(folder) &&
                     (folder.back() == '/' || native[folder.size()] == '/');
  if (!below) return;
  const std::string_view on_disk =
      std::string_view(native).substr(folder.size() + (folder.back() == '/' ? 0 : 1));
  if (on_disk.empty() || on_disk.find('/') != std::string_view::npos || !FoldEqual(on_disk, name)) return;
  // Proven already (walks pass here on every level they do not cross): nothing to forget or add.
  if (const Subfolders::Entry* proven = ProvenSubfolder(parent->second.get(), name);
      proven != nullptr && proven->value.entry == child->second.get() && proven->name() == on_disk) {
    return;
  }
  ForgetSubfolder(parent->second.get(), name);
  ForgetCrossings();
  subfolders_.Insert(on_disk, Subfolder{parent->second.get(), child->second.get()},
                     ScopeOf(parent->second.get()));
}

const FolderIndex::Subfolders::Entry* FolderIndex::ProvenSubfolder(const Folder* parent,
                                                                   std::string_view name) const {
  const Subfolders::Entry* found = nullptr;
  subfolders_.ForEachMatch(
      name,
      [&](const Subfolders::Entry& proven) {
        if (proven.value.parent != parent) return true;
        found = &proven;
        return false;
      },
      ScopeOf(parent));
  return found;
}

bool FolderIndex::FindTrusted(const std::string& folder, std::string_view name,
                              std::vector<std::string>* matches, std::vector<Kind>* kinds) const {
  if (matches != nullptr) matches->clear();
  if (kinds != nullptr) kinds->clear();
  const Folder* entry = Lookup(folder);
  if (entry == nullptr || !entry->trusted) return false;
  entry->names.ForEachMatch(name, [&](const Names::Entry& match) {
    if (matches != nullptr) matches->emplace_back(match.name());
    if (kinds != nullptr) kinds->push_back(match.value);
    return true;
  });
  return true;
}

void FolderIndex::Drop(const std::string& folder) {
  const auto found = folders_.find(folder);
  if (found == folders_.end()) return;
  if (found->second->watched) {
    inotify_rm_watch(inotify_, found->second->watch);
    watches_.erase(found->second->watch);
  }
  folders_.erase(found);
  SetsChanged();
  // The subfolders proven through this set, and the paths below them, are no longer vouched for.
  subfolders_.Clear();
}

void FolderIndex::Forget(const std::string& folder) { Drop(folder); }

void FolderIndex::ForgetAll() {
  for (const auto& [watch, folder] : watches_) inotify_rm_watch(inotify_, watch);
  watches_.clear();
  folders_.clear();
  subfolders_.Clear();
  own_notices_.clear();
  SetsChanged();
}

int FolderIndex::List(const std::string& folder, Folder*& result, const struct stat* known) {
  Drop(folder);
  struct stat info {};
  if (known != nullptr) {
    info = *known;
  } else if (stat(folder.c_str(), &info) != 0) {
    return errno;
  }
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  FolderPointer entry(new (arena_.Allocate(sizeof(Folder))) Folder(arena_), FolderDeleter{&arena_});
  // The watch goes on before the listing so that no change can fall between the two. (A folder
  // put in this one's place between its stat and the watch is the one watched and listed; its
  // identity then differs from the stat's, and the next use that compares them lists it again.)
  entry->dev = info.st_dev;
  Trust(*entry, folder);
  entry->ino = info.st_ino;
  entry->mtime = info.st_mtim;
  entry->ctime = info.st_ctim;
  entry->listed_at = Now();
  entry->stamped_at = entry->listed_at;

  if (const int error = ReadNames(folder, entry->names); error != 0) {
    if (entry->watched) {
      inotify_rm_watch(inotify_, entry->watch);
      watches_.erase(entry->watch);
    }
    return error;
  }
  ++listings_;
  entry->unsettled = !entry->trusted && ShouldConfirmAbsence(*entry);
  result = entry.get();
  folders_.insert_or_assign(folder, std::move(entry));
  SetsChanged();
  return 0;
}

int FolderIndex::ReadNames(const std::string& folder, Names& names) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  alignas(dirent64) char buffer[32 * 1024];
  for (;;) {
    const ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;  // a listing cut short would be taken for the whole folder
      close(fd);
      return error;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* item = reinterpret_cast<const dirent64*>(buffer + at);
      at += item->d_reclen;
      const std::string_view name(item->d_name);
      if (name != "." && name != "..") names.Insert(name, KindOfListed(item->d_type));
    }
  }
  close(fd);
  return 0;
}

bool FolderIndex::Trust(Folder& entry, const std::string& folder) {
  if (watching_ == FolderWatching::kTimeStamps) return false;
  if (watching_ == FolderWatching::kShare || bursting_ || !IsLocal(folder, entry.dev)) {
    entry.trusted = true;  // a share: see the header
    return true;
  }
  if (inotify_ < 0) return false;
  const int watch = inotify_add_watch(inotify_, folder.c_str(), kWatchMask);
  // The same folder under another path may already have this watch: keep to the time stamps.
  if (watch < 0 || watches_.contains(watch)) return false;
  entry.watched = true;
  entry.trusted = true;
  entry.watch = watch;
  watches_[watch] = folder;
  return true;
}

bool FolderIndex::IsLocal(const std::string& folder, dev_t device) {
  const auto known = local_devices_.find(device);
  if (known != local_devices_.end()) return known->second;
  const bool local = IsLocalFileSystem(folder);
  local_devices_.emplace(device, local);
  return local;
}

bool FolderIndex::ShouldConfirmAbsence(const Folder& entry) const {
  // Within the time stamp's granularity of the moment the times were read, a later change may
  // have left them as they were.
  const double margin = (entry.mtime.tv_nsec == 0 && entry.ctime.tv_nsec == 0) ? 2.0 : 0.1;
  return Seconds(entry.stamped_at) - Seconds(entry.mtime) < margin ||
         Seconds(entry.stamped_at) - Seconds(entry.ctime) < margin;
}

int FolderIndex::Find(const std::string& folder, std::string_view name,
                      std::vector<std::string>& matches, const struct stat* known) {
  matches.clear();
  if (known == nullptr && FindTrusted(folder, name, &matches, nullptr)) return 0;
  struct stat info {};
  if (known != nullptr) {
    info = *known;
  } else if (stat(folder.c_str(), &info) != 0) {
    const int error = errno;
    Drop(folder);
    return error;
  }
  if (!S_ISDIR(info.st_mode)) {
    Drop(folder);
    return ENOTDIR;
  }
  Folder* entry = nullptr;
  const auto found = folders_.find(folder);
  if (found != folders_.end() && found->second->dev == info.st_dev &&
      found->second->ino == info.st_ino &&
      (found->second->trusted ||
       (SameTime(found->second->mtime, info.st_mtim) && SameTime(found->second->ctime, info.st_ctim)))) {
    entry = found->second.get();
  } else if (const int error = List(folder, entry, &info); error != 0) {
    return error;
  }

  auto collect = [&] {
    entry->names.ForEachMatch(name, [&](const Names::Entry& match) {
      matches.emplace_back(match.name());
      return true;
    });
  };
  collect();
  if (matches.empty() && entry->unsettled) {
    const double since = Seconds(Now()) - Seconds(entry->listed_at);
    bool relist = entry->names.size() <= kSmallFolder || since > 1.0;
    if (!relist) {
      // A large folder listed a moment ago: at least the name as written must not be there.
      struct stat written {};
      relist = lstat((folder + "/" + std::string(name)).c_str(), &written) == 0;
    }
    if (relist) {
      if (const int error = List(folder, entry); error != 0) return error;
      collect();
    }
  }
  return 0;
}

std::optional<std::string> FolderIndex::Guess(const std::string& folder,
                                              std::string_view name) const {
  const Folder* entry = Lookup(folder);
  if (entry == nullptr) return std::nullopt;
  std::optional<std::string> first;
  entry->names.ForEachMatch(name, [&](const Names::Entry& match) {
    first.emplace(match.name());
    return false;
  });
  return first;
}

FolderIndex::Sweep FolderIndex::FirstSweep(const std::string& folder, bool (*wanted)(std::string_view),
                                           std::vector<std::string>& names) {
  names.clear();
  Folder* entry = Lookup(folder);
  if (entry == nullptr || !entry->trusted) return Sweep::kNoTrustedSet;
  if (entry->swept) return Sweep::kDone;
  entry->swept = true;
  entry->names.ForEach([&](const Names::Entry& listed) {
    if (wanted(listed.name())) names.emplace_back(listed.name());
  });
  return Sweep::kFirst;
}

void FolderIndex::Record(Folder& entry, const std::string& folder) {
  if (entry.trusted) return;  // the notices, or our own changes, keep it current
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return;
  entry.mtime = info.st_mtim;
  entry.ctime = info.st_ctim;
  entry.stamped_at = Now();
  // Another program may have changed the folder between our change and this stat.
  entry.unsettled = true;
}

void FolderIndex::NoteNewFolder(const std::string& folder, const std::string& name, const std::string& native) {
  NoteAdded(folder, name, Kind::kFolder);
  const Folder* parent = Lookup(folder);
  if (parent == nullptr || !parent->trusted) return;  // a set kept by time stamps: listed when used
  Drop(native);
  FolderPointer entry(new (arena_.Allocate(sizeof(Folder))) Folder(arena_), FolderDeleter{&arena_});
  entry->dev = parent->dev;  // made inside its parent: never a mount point
  // On a local file system the watch goes on right after the folder was made: a name another
  // program put there in between is learnt when an operation runs into it.
  if (!Trust(*entry, native)) return;
  entry->listed_at = Now();
  entry->stamped_at = entry->listed_at;
  entry->swept = true;  // nothing to sweep in a new folder
  folders_.insert_or_assign(native, std::move(entry));
  SetsChanged();
}

void FolderIndex::NoteAdded(const std::string& folder, const std::string& name, Kind kind) {
  if (const Folder* entry = Add(folder, name, kind); entry != nullptr && entry->watched) {
    own_notices_.push_back({entry->watch, IN_CREATE | IN_MOVED_TO, name});
  }
}

void FolderIndex::NoteRemoved(const std::string& folder, const std::string& name) {
  if (const Folder* entry = Remove(folder, name); entry != nullptr && entry->watched) {
    own_notices_.push_back({entry->watch, IN_DELETE | IN_MOVED_FROM, name});
  }
}

const FolderIndex::Folder* FolderIndex::Add(const std::string& folder, const std::string& name, Kind kind) {
  Folder* entry = Lookup(folder);
  if (entry == nullptr) return nullptr;
  bool matched = false;
  Names::Entry* exact = nullptr;
  entry->names.ForEachMatch(name, [&](Names::Entry& match) {
    matched = true;
    if (match.name() == name) exact = &match;
    return true;
  });
  // A subfolder proven under this name may now be ambiguous, or a file. (A proven subfolder's name
  // is always in the set: with none matching, there is nothing to forget.)
  if (matched) ForgetSubfolder(entry, name);
  if (exact != nullptr) {
    exact->value = kind;  // replaced: what was there says nothing of what is
  } else {
    entry->names.Insert(name, kind);
  }
  Record(*entry, folder);
  return entry;
}

const FolderIndex::Folder* FolderIndex::Remove(const std::string& folder, const std::string& name) {
  Folder* entry = Lookup(folder);
  if (entry == nullptr) return nullptr;
  Kind removed = Kind::kUnknown;
  const bool found = entry->names.EraseFirst(name, [&](const Names::Entry& match) {
    if (match.name() != name) return false;
    removed = match.value;
    return true;
  });
  // A plain file is never a proven subfolder, nor does one stand beside another entry of its name
  // that is (the name would be ambiguous): removing it leaves the proven subfolders as they are.
  if (!found || removed != Kind::kFile) ForgetSubfolder(entry, name);
  Record(*entry, folder);
  return entry;
}

}  // namespace classement::platform_linux
