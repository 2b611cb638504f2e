// The names of the folders the file system has looked into, kept so that a lookup never lists a
// folder again while it has not changed.
//
// The letters folder may hold a million files and the run looks up several names per letter:
// listing it on every lookup would take hours. Each folder is listed once into a set keyed by the
// folded name (see CaseFold.h); our own creations, renames and deletions update the set at once.
//
// Changes made by other programs are dealt with one of three ways, chosen per folder:
//   - on a local file system, an inotify watch is placed on the folder BEFORE it is listed; every
//     creation, deletion and rename in it is queued by the kernel before the call that made it
//     returns, and the queue is read before each lookup, so the set is exact. A lost queue (overflow)
//     drops every set. While letters move (BeginBurst to EndBurst) the watches are taken away and
//     the sets trusted as on a share.
//   - on a share (a network or FUSE file system: its change notices, if any, do not see other
//     machines), or when the index is made without notices, the set is trusted as it stands, with
//     our own changes: every call to such a file system is a round trip to a server, and the run
//     must cost about one per letter. Another program's change is learnt when one of our operations
//     contradicts the set (a rename or a create failing with "not found" or "exists"): the caller
//     then forgets the folder's set and decides again from a new listing. Until then a name another
//     program added is unknown (its letter is left for a later run), and one it removed is found
//     missing by the operation itself.
//   - on a local file system where no watch can be placed (the watch limit reached), the folder's
//     inode, modification and change times (with nanoseconds) are compared on each use and the
//     folder is listed again when they differ. A time stamp has a granularity: a change made in the
//     same tick as our listing leaves the time unchanged. So while the folder's time is within that
//     granularity of our listing (two seconds when the file system keeps no nanoseconds, a tenth of
//     a second otherwise), the set is "unsettled" and an absent name is confirmed by listing again:
//     at once for folders of a few thousand names; for larger ones when the name as written exists
//     after all, or when the last listing is more than a second old.
// Watched and shared sets are "trusted": they answer without a system call.
// In a set kept by time stamps, a name the set holds is confirmed by the caller with a stat of its
// exact native name, so a stale set can never make a missing file look present. A trusted set also
// keeps what each entry is (file or folder) when the listing or our own change said so, sparing
// that stat. A notice that an entry came says only whether it is a folder: any
// other entry might be a link or a device, and is then "unknown" until a stat says.
//
// Walking "C:\Base\Letters\12\" level by level costs a stat per level on every call, a large part
// of each letter's cost. So the subfolders a walk proved (one entry of that name, a folder) are
// remembered, keyed by their trusted parent and the folded name, and a later walk reaches the
// folder without a system call. Only trusted folders qualify: watched ones, where the kernel tells
// of every change to them, or shared ones (trusted as their sets are). A notice about the name, or about any folder removed
// or moved away, our own change to the name, a dropped set or a lost queue forgets the entries it
// could affect (a removed folder forgets them all: the paths below it are gone). In time-stamp mode
// nothing is remembered.
//
// A folder we have just made is known to be empty: it gets an empty set at once, watched on a local
// file system (the watch goes on right after the folder is made), never listed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/linux/BlockArena.h"
#include "platform/text/CaseFold.h"
#include "platform/linux/FoldedMultimap.h"

namespace classement::platform_linux {

// How the sets learn of other programs' changes (see above).
enum class FolderWatching {
  kNotices,     // watched on a local file system, trusted as on a share elsewhere
  kShare,       // trusted everywhere, as on a share
  kTimeStamps,  // kept by time stamps everywhere (as where no watch can be placed)
};

class FolderIndex {
 public:
  explicit FolderIndex(FolderWatching watching = FolderWatching::kNotices);
  ~FolderIndex();
  FolderIndex(const FolderIndex&) = delete;
  FolderIndex& operator=(const FolderIndex&) = delete;

  // Reads the queued change notices; call once at the start of each public operation.
  void CatchUp();

  // While letters move (a burst of work, see LinuxFileSystem.h), watched sets are trusted as on a
  // share: the notices read so far are applied, then every watch goes, and no folder is watched
  // until the burst ends. Ending it forgets every set: nothing learnt without notices outlives it.
  // Only the index made with notices has bursts.
  void BeginBurst();
  void EndBurst();
  bool InBurst() const { return bursting_; }

  // Crosses the first `levels` of `names` from the native folder `base` through the subfolders
  // walks proved since the last notice about them; returns how many levels were crossed and leaves
  // in `folder`, when given, the native folder reached (unchanged when none).
  // `key`, when not 0, stands for exactly these base and levels of names wherever it is given (a
  // parse's serial number), and spares comparing them with those of recent crossings.
  std::size_t CrossKnownFolders(const std::string& base, const std::vector<std::string>& names,
                                std::size_t levels, std::string* folder, std::uint64_t key = 0) const;

  // Remembers that `name` in `folder` is the one folder `native`, whose set Find has just checked
  // against `info`, a fresh stat of it, when given. Ignored unless both sets are trusted and the set
  // is the one of that folder (not of an older folder once at the same path); without `info`, both
  // sets must be trusted and the parent's must know `name` as a folder.
  void RememberSubfolder(const std::string& folder, std::string_view name, const std::string& native,
                         const struct stat* info);

  // What an entry is known to be without a stat (only ever trusted in a trusted set).
  enum class Kind : unsigned char { kUnknown, kFile, kFolder };

  // The matches of `name` in a folder's trusted set, without a stat of the folder: true when
  // answered, false when the folder has no trusted set (then use Find). Call after CatchUp.
  // `matches` and `kinds`, each when given, receive the matching names and their kinds (the kinds
  // alone spare copying the names).
  bool FindTrusted(const std::string& folder, std::string_view name, std::vector<std::string>* matches,
                   std::vector<Kind>* kinds) const;

  // Every entry name of the native folder `folder` that matches `name` without regard to case, in
  // `matches` (empty when none). Returns 0, or the errno value when the folder cannot be read
  // (ENOENT, ENOTDIR when it is not a folder, EACCES...).
  // `known` is a stat of the folder the caller has just made, to spare making it again. A trusted
  // set answers without any system call unless `known` is given (then it must be of that folder).
  int Find(const std::string& folder, std::string_view name, std::vector<std::string>& matches,
           const struct stat* known = nullptr);

  // The first matching name from the set as it stands, without checking that the folder is
  // unchanged: only a guess, to be proven by a stat.
  std::optional<std::string> Guess(const std::string& folder, std::string_view name) const;

  // The device of a folder's set, 0 when it has none.
  dev_t DeviceOf(const std::string& folder) const {
    const Folder* entry = Lookup(folder);
    return entry == nullptr ? 0 : entry->dev;
  }

  // The inode of the folder a set was listed from, 0 when it has no set or was never listed (a
  // folder we made).
  ino_t InodeOf(const std::string& folder) const {
    const Folder* entry = Lookup(folder);
    return entry == nullptr ? 0 : entry->ino;
  }

  // True when the folder has a set (fresh or not).
  bool Knows(const std::string& folder) const { return folders_.contains(folder); }

  // A folder we have just made, `name` in `folder`, at the native path `native`: known empty.
  void NoteNewFolder(const std::string& folder, const std::string& name, const std::string& native);

  // Our own changes to a folder. An added entry's kind replaces what the set knew of the name.
  void NoteAdded(const std::string& folder, const std::string& name, Kind kind = Kind::kUnknown);
  void NoteRemoved(const std::string& folder, const std::string& name);

  // Forgets a folder's set (it is listed again when next used).
  void Forget(const std::string& folder);
  // Forgets every set.
  void ForgetAll();

  // Whether a folder's temporary leftovers are still to be looked for: once per trusted set, which
  // then gives the names `wanted` accepts in `names` (the folder need not be listed for them).
  enum class Sweep { kNoTrustedSet, kDone, kFirst };
  Sweep FirstSweep(const std::string& folder, bool (*wanted)(std::string_view),
                   std::vector<std::string>& names);

  // How many times a folder was listed (for tests and the benchmark).
  long listings() const { return listings_; }

 private:
  using Names = FoldedMultimap<Kind>;
  struct Folder {
    explicit Folder(BlockArena& arena) : names(arena) {}
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    timespec ctime{};
    timespec listed_at{};   // when the folder was last listed in full
    timespec stamped_at{};  // when the recorded times were read
    bool watched = false;
    bool trusted = false;  // watched, or on a share
    int watch = -1;
    bool unsettled = false;
    bool swept = false;
    Names names;
  };
  // A folder's entry lives in the arena too, beside its set.
  struct FolderDeleter {
    BlockArena* arena = nullptr;
    void operator()(Folder* folder) const {
      folder->~Folder();
      arena->Free(folder, sizeof(Folder));
    }
  };
  using FolderPointer = std::unique_ptr<Folder, FolderDeleter>;

  // Lists a folder into a new set (dropping the old one), watched when it lies on a local file
  // system; `known` is a stat of it the caller has just made. 0 or the errno value.
  int List(const std::string& folder, Folder*& result, const struct stat* known = nullptr);
  // Makes a folder's set trusted: watched when its file system is local (false when that fails,
  // and the set is then kept by time stamps), else shared.
  bool Trust(Folder& entry, const std::string& folder);
  // Every name in the folder but "." and "..", with what the listing says each is.
  static int ReadNames(const std::string& folder, Names& names);
  // Whether the device's file system tells of every change (asked once a device).
  bool IsLocal(const std::string& folder, dev_t device);
  // A change to a folder's set; the folder's entry, or nullptr when the folder has no set.
  const Folder* Add(const std::string& folder, const std::string& name, Kind kind);
  const Folder* Remove(const std::string& folder, const std::string& name);
  void Drop(const std::string& folder);
  void Record(Folder& entry, const std::string& folder);
  bool ShouldConfirmAbsence(const Folder& entry) const;

  // A subfolder a walk proved, kept under its name on the disk in the scope of its parent's set
  // (see FoldedMultimap), and found by any name that matches it without regard to case. Its native
  // path is its parent's and that name. The sets are addressed directly: any set dropped forgets
  // every subfolder, so none dangles.
  struct Subfolder {
    const Folder* parent;
    Folder* entry;
  };
  using Subfolders = FoldedMultimap<Subfolder>;
  static std::uint64_t ScopeOf(const Folder* parent) { return reinterpret_cast<std::uintptr_t>(parent); }
  // The subfolder proven under `name` in `parent`, or nullptr.
  const Subfolders::Entry* ProvenSubfolder(const Folder* parent, std::string_view name) const;
  void ForgetSubfolder(const Folder* parent, std::string_view name);
  // Crosses `names` from level `crossed` up to `levels` through proven subfolders, from the set
  // `parent` of the native folder `native` (the base when `crossed` is 0); returns the levels
  // crossed in all, and leaves the folder reached and its set in `folder` and `entry` when any.
  std::size_t CrossFrom(Folder* parent, const std::string& native, const std::vector<std::string>& names,
                        std::size_t crossed, std::size_t levels, std::string& folder, Folder*& entry) const;

  // The last crossings, by their base and names exactly as written: the run crosses the same few
  // folders several times per letter. Any change to the sets or to the proven subfolders forgets
  // them all.
  struct Crossing {
    bool valid = false;
    std::uint64_t key = 0;  // see CrossKnownFolders (0: none)
    std::string base;
    std::vector<std::string> names;
    std::size_t crossed = 0;
    std::string folder;
    Folder* entry = nullptr;  // the set of the folder reached
  };
  void ForgetCrossings();

  // A folder's set, through the last few asked for (the run goes between a few folders).
  Folder* Lookup(const std::string& folder) const;
  void Remember(const std::string& folder, Folder* entry) const;
  struct RecentSet {
    std::string folder;
    Folder* entry = nullptr;
  };
  // Sets added or removed: forgets the recent sets and the crossings.
  void SetsChanged();

  // The sets' memory: declared first, it goes last.
  BlockArena arena_;
  std::unordered_map<std::string, FolderPointer> folders_;
  Subfolders subfolders_{arena_};
  std::unordered_map<int, std::string> watches_;
  std::unordered_map<dev_t, bool> local_devices_;
  // The notices our own changes to watched folders will bring, in the order of the changes: read,
  // they are passed over (the sets hold their effect already). Once the queue of notices has been
  // read to its end, any left are stale (a change's notice is queued before the change returns).
  struct OwnNotice {
    int watch;
    std::uint32_t mask;  // the notices that may report the change
    std::string name;
  };
  std::deque<OwnNotice> own_notices_;

  mutable std::array<Crossing, 4> crossings_;
  mutable std::array<RecentSet, 4> recent_sets_;
  mutable std::size_t next_recent_set_ = 0;
  mutable std::size_t next_crossing_ = 0;
  FolderWatching watching_;
  bool bursting_ = false;
  int inotify_ = -1;
  long listings_ = 0;
};

}  // namespace classement::platform_linux
