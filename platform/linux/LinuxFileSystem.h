// The FileSystem of FileSystem.h on Linux: Windows paths mapped into the prefix (see Platform.h and
// PathParser.h), every name matched without regard to case through the FolderIndex.
//
// Existence questions take the cheapest proof first: for a folder, a walk that proved it earlier
// with no change notice about it since (see FolderIndex); a stat of the path the folder sets last
// matched, or of the path exactly as written; only when none proves presence are the folders walked
// one by one with their sets brought up to date. An absent exact-case name never proves absence.
// Operations walk every folder level not proven since the last notice about it, so that an
// ambiguity at any level is reported.
//
// Files appear whole or not at all: a copy is written under a temporary name in the target folder
// ("~classement-XXXXXX.tmp"), synced, then renamed over the target. The temporary file is locked
// (flock) while it is written; a process that dies lets go of the lock, so a temporary name that
// can be locked is a leftover. The first copy or move into a folder removes the leftovers there,
// so that a run that follows a crash cleans up after it in the folders it works in.
//
// On a local file system the sets follow other programs' changes through change notices, read
// before each lookup, so that what another program made or removed a moment ago is seen at once.
// While letters move they are trusted instead, as on a share (FolderIndex.h): from the first move,
// copy or rename on, for as long as calls keep coming, a gap of two seconds ending it and dropping
// every set. That is the run's burst of work: reading the notices before each lookup, and having
// the kernel queue two for each of our own moves, would cost it a third of its time. Meanwhile
// another program's change is learnt when an operation runs into it (a rename or a creation that
// fails with "not found" or "exists": the folder is listed again and the operation decided once
// more), and no move replaces a file the sets did not know of (RENAME_NOREPLACE). So a letter
// another program adds during a run is filed or left for a later run, never lost nor duplicated.
//
// One object serves one thread (the utility has one); two objects may share a prefix, each
// noticing the other's changes as it notices any other program's.
#pragma once

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/linux/DiskCalls.h"
#include "platform/linux/FolderIndex.h"
#include "platform/text/PathParser.h"

namespace classement::platform_linux {

// The path parser is shared with the Windows back end.
using platform_text::IsValidWindowsName;
using platform_text::ParsedPath;
using platform_text::ParseWindowsPath;
using platform_text::WithName;
using platform_text::WithoutTrailingDot;

// The Windows path of an existing native path inside the prefix's drives or UNC folder; nullopt
// outside them. Symbolic links are resolved on both sides.
std::optional<std::string> WindowsPathInPrefix(const std::string& prefix, const std::string& native);

// What temporary names start and end with: "~classement-" and six random characters, then ".tmp:".
// The final ':' cannot be part of a Windows name: no Windows path names such a file, so no letter
// bears that name and the sweep of leftovers never takes a letter for one. (Files named by the
// pattern without the ':', which older versions wrote, are left alone: they may be letters.)
inline constexpr char kTemporaryPrefix[] = "~classement-";
inline constexpr char kTemporarySuffix[] = ".tmp:";

class LinuxFileSystem : public FileSystem {
 public:
  // `watching`: see FolderIndex.
  explicit LinuxFileSystem(std::string prefix, FolderWatching watching = FolderWatching::kNotices);
  ~LinuxFileSystem() override;

  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  Status CreateFolder(const std::string& path) override;
  Status ForceFolders(const std::string& path) override;
  Status CopyFile(const std::string& from, const std::string& to) override;
  Status MoveFile(const std::string& from, const std::string& to) override;
  Status MoveFileIfFree(const std::string& from, const std::string& to) override;
  Status DeleteFile(const std::string& path) override;
  Status RenameFile(const std::string& path, const std::string& new_name) override;
  Status RemoveEmptyFolder(const std::string& path) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  std::optional<bool> SameContent(const std::string& a, const std::string& b) override;
  std::optional<std::string> NativePathOfFile(const std::string& path) override;
  // An lstat relative to the folder's descriptor (kept for the last folder asked about): the kernel
  // then looks up one name instead of the whole path, a good part of the call's cost.
  std::optional<FileFacts> FactsOfFile(const std::string& path) override;
  std::optional<std::string> NativePathOfFolder(const std::string& path) override;
  std::optional<std::string> WindowsPathOfNative(const std::string& native_path) override;
  Status ReplaceWholeFile(const std::string& path, const std::string& bytes) override;

  // The native place a Windows path designates, whether or not it exists, for code that creates
  // files of its own (settings files). Fails as the operations do (missing folder, ambiguity).
  struct Place {
    Status status;
    std::string native;   // the entry's native path (its existing name, or the name as written)
    std::string folder;   // its native folder ("" for a drive or share root)
    std::string name;     // its existing name, or the name as written
    std::string written;  // the name as written (after the trailing-dot rule)
    bool exists = false;
    bool trailing_separator = false;  // the path ends in "\": it designates no file
    // A stat of the entry; or, when `identified` is false, only its kind in st_mode, taken from a
    // trusted folder set (see FolderIndex), without its device and inode.
    struct stat info {};
    bool identified = true;
    FolderIndex::Kind kind = FolderIndex::Kind::kUnknown;  // known from the set, without a stat
  };
  Place Locate(const std::string& path);

  // Tells the index about a file this process created or removed by other means, and every other
  // file system object of the process too (see OwnWrites.h).
  void NoteAdded(const std::string& folder, const std::string& name);
  void NoteRemoved(const std::string& folder, const std::string& name);

  const FolderIndex& index() const { return index_; }

  // For harnesses: every change to the disk goes through `calls` (DiskCalls.h), which must outlive
  // its use here.
  void SetDiskCalls(DiskCalls& calls) { calls_ = &calls; }
  // For harnesses: moves take the path they take between two file systems (copy, sync, then
  // delete the source) even when a rename would do.
  void SetMovesByCopy(bool by_copy) { moves_by_copy_ = by_copy; }
  // For harnesses: the gap without calls that ends a burst of moves (two seconds unless told); zero
  // makes no bursts at all, the sets following the notices throughout.
  void SetBusyGap(std::chrono::milliseconds gap) { busy_gap_ = gap; }

 private:
  // What an operation is doing, in the words of its failure's message ("déplacement de A vers B"):
  // the paths are only put together when a failure needs the text.
  class Context {
   public:
    Context(const char* what, const std::string& path) : what_(what), first_(path) {}
    Context(const char* what, const std::string& first, const char* link, const std::string& second)
        : what_(what), first_(first), link_(link), second_(&second) {}
    operator std::string() const {
      std::string text = what_ + first_;
      if (second_ != nullptr) text.append(link_).append(*second_);
      return text;
    }

   private:
    const char* what_;
    const std::string& first_;
    const char* link_ = "";
    const std::string* second_ = nullptr;
  };

  std::shared_ptr<const ParsedPath> Parse(const std::string& path);
  std::shared_ptr<const ParsedPath> RecentParse(std::string_view path);
  // Takes the next slot of the recent parses for `path`: returns its parse, to be written, also
  // handed out in `kept`.
  ParsedPath& KeepParse(std::string_view path, std::shared_ptr<const ParsedPath>& kept);
  // `second_look`: the walk is made again because a folder a trusted set vouched for was gone.
  Place Walk(const std::string& path, bool create_folders, const Context& context, bool second_look = false);
  bool Exists(const std::string& path, bool want_folder);
  // Whether any entry the names designate, each level matched without regard to case, is a file
  // (or a folder). `parent`: the folder holding `folder` when `folder` was its name's one match.
  bool AnyMatch(const std::string& folder, const ParsedPath& parsed, std::size_t level,
                bool want_folder, const struct stat* known, const std::string* parent = nullptr);
  Status PrepareTransfer(const std::string& from, const std::string& to, const Context& context,
                         Place& source, Place& target);
  // Copies the native file `source` under the target's name through a temporary file. `copied`,
  // when given, receives the source's stat taken as the copy began (through the open file).
  Status Move(const std::string& from, const std::string& to, bool replace);
  // One attempt at it; nullopt when `may_retry` and the disk contradicted the sets (which are then
  // forgotten).
  std::optional<Status> MoveOnce(const std::string& from, const std::string& to, bool replace,
                                 const Context& context, bool may_retry);
  // An operation in `folder` failed in a way its set did not foresee (a name gone, or come): the
  // set is forgotten, and the folder listed again when next used.
  void Contradicted(const std::string& folder);
  // A rename onto a name believed free, never taking it from a file that came meanwhile: through
  // RenameNoReplace, or, on a device known not to refuse, an lstat then a rename.
  int RenameIfFree(const std::string& from, const std::string& to, const std::string& to_folder);
  // Reads the change notices, and forgets the sets of the folders where the process wrote by other
  // means since (OwnWrites.h); at the start of each public operation. `moves`: the operation moves,
  // copies or renames a file, which begins a burst (see above) or keeps it going.
  void CatchUp(bool moves = false);
  void Published(const std::string& folder);
  Status PlaceCopy(const std::string& source, const Place& target, const Context& context,
                   struct stat* copied = nullptr);
  Status FixCase(const Place& target, FolderIndex::Kind kind, const Context& context);
  // Completes `place.info` with a stat when it holds only the entry's kind; 0 or the errno value.
  static int Identify(Place& place);
  // Removes the leftovers of interrupted copies in a native folder: once per trusted folder set
  // (found among its names), else once per folder and object (found by listing the folder).
  void SweepLeftovers(const std::string& folder);

  std::string prefix_;
  FolderIndex index_;
  std::uint64_t own_writes_seen_;  // of OwnWrites
  std::chrono::nanoseconds last_call_{};  // of the burst going on, on the coarse monotonic clock
  // The last folder FactsOfFile looked into, opened (O_PATH), and its inode. The descriptor is
  // opened again when the folder's set was listed from another folder since (one put in its
  // place); while the sets are trusted as they stand, it holds the folder they describe. Any
  // failure asks by path.
  std::string facts_folder_;
  int facts_folder_fd_ = -1;
  ino_t facts_folder_ino_ = 0;
  std::chrono::milliseconds busy_gap_ = std::chrono::seconds(2);
  DiskCalls* calls_ = &RealDiskCalls();
  bool moves_by_copy_ = false;
  std::unordered_set<std::string> swept_;
  std::unordered_set<dev_t> plain_rename_devices_;  // where renameat2 cannot refuse a taken name
  // The last paths parsed, with their drive or share.
  struct ParsedEntry {
    std::uint64_t key = 0;  // PathKey of the path
    std::string path;
    std::shared_ptr<ParsedPath> parsed;
  };
  std::array<ParsedEntry, 8> parsed_;
  std::size_t next_parsed_ = 0;
  std::uint64_t last_serial_ = 0;  // of the parses kept (see ParsedPath::serial)
  // The matches of one level of a walk or an existence check, kept to spare their allocations.
  std::vector<std::string> matches_;
  std::vector<FolderIndex::Kind> kinds_;
};

}  // namespace classement::platform_linux
