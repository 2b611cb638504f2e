/*
 * Carries out file and folder operations on the real disks, finding names without regard to case
 * and refusing a name that fits several entries. An operation that looks up a path starts with
 * Begin, which decides whether the folder listings kept in sets_ may answer or the disk is asked.
 * Split then cuts the path into a root and names, and WalkFolders and Locate resolve them to the
 * spelling on the disk. Changes to the disk are entered in sets_ as well. When the disk
 * contradicts a listing, Contradicted drops it and WithSecondLook runs the operation once more.
 */
#include "platform/windows/WindowsFileSystem.h"

#include "platform/windows/Win32.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/ErrorTexts.h"
#include "platform/text/CaseFold.h"
#include "platform/windows/SystemErrors.h"
#include "platform/windows/WideText.h"

namespace classement::platform_windows {
namespace {

using platform_text::FoldEqual;
using platform_text::IsValidWindowsName;
using platform_text::ParseWindowsPath;
using platform_text::ParsedPath;
using platform_text::WithoutTrailingDot;

constexpr char kFileTaken[] = "Un fichier porte déjà ce nom.";

Status Fail(ErrorCode code, const std::string& context, const char* description) {
  return Status::Failure(code, context, description);
}

// Runs `call` until it succeeds or fails otherwise than by a passing sharing violation: virus
// scanners and indexers open a fresh file for a moment. About half a second in all.
template <typename Call>
bool WithRetries(Call call, DWORD& error) {
  // Five waits allow six calls, 500 ms of waiting in all.
  static constexpr std::array<DWORD, 5> kWaitsMs{20, 40, 80, 160, 200};
  for (std::size_t attempt = 0;; ++attempt) {
    if (call()) return true;
    // Read right after the call, before anything can change it. After a success that followed a
    // failed try, `error` still holds the old code, so it has a meaning only when the result is
    // false.
    error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) || attempt == kWaitsMs.size()) {
      return false;
    }
    Sleep(kWaitsMs[attempt]);
  }
}

// A folder does not count, whatever its read-only attribute says, and neither does a path whose
// attributes cannot be read.
bool IsReadOnlyFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The failure of a change to `path`: a read-only file says so rather than "access denied".
Status ChangeFailed(DWORD error, const std::string& path, const std::string& context) {
  // The attribute is asked for only after a refusal, so a change that succeeds costs no extra
  // call.
  if (error == ERROR_ACCESS_DENIED && IsReadOnlyFile(path)) {
    return Fail(ErrorCode::kReadOnly, context, error_texts::kReadOnlyFile);
  }
  return StatusFromWin32(error, context);
}

// The working folder in the parser's form: "C:\a\b" -> "/drive_c/a/b", "\\srv\share\x" ->
// "/unc/srv/share/x".
std::string WorkingBase() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    // When the buffer is too small the call returns the size needed. The loop asks again rather
    // than once more, since the working folder can change between two calls.
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return "/drive_c";
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(length + 1);
  }
  std::string folder = Narrow(buffer);
  // A share in long form becomes "\\srv\share", which no longer starts with "\\?\", so the next
  // line leaves it alone.
  if (folder.starts_with("\\\\?\\UNC\\")) folder = "\\\\" + folder.substr(8);
  if (folder.starts_with("\\\\?\\")) folder = folder.substr(4);
  std::string base;
  if (folder.size() >= 2 && folder[1] == ':') {
    // Setting bit 0x20 makes an ASCII letter lowercase; Split relies on that when it counts from
    // 'a' to get the capital back. "C:\" ends as "/drive_c" once the final slash is trimmed.
    base = std::string("/drive_") + static_cast<char>(folder[0] | 0x20);
    folder = folder.substr(2);
  } else if (folder.starts_with("\\\\")) {
    base = "/unc";
    // Only one of the two leading backslashes is dropped: the other becomes the slash between
    // "/unc" and the server's name.
    folder = folder.substr(1);
  } else {
    return "/drive_c";
  }
  for (const char c : folder) base.push_back(c == '\\' ? '/' : c);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

// "C:b" names a drive and "\\srv\share" a share, so neither asks for the working folder; "b" and
// "\b" do.
bool NeedsWorkingFolder(std::string_view path) {
  const bool drive = path.size() >= 2 && path[1] == ':';
  const bool unc = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
  return !drive && !unc;
}

// The same file: one volume, one file index.
bool IdentifyFile(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  // Asking for the attributes alone, with full sharing, works on a file other programs have open.
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder too.
  HANDLE handle = CreateFileW(LongPath(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  return known;
}

// Two spellings or two hard links of one file compare equal. False also covers a path that cannot
// be opened, so it does not prove that the files differ.
bool SameFileByPath(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  return IdentifyFile(a, first) && IdentifyFile(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

std::string TemporaryName() {
  static unsigned counter = 0;
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // The process number keeps two programs apart within one clock tick, the counter two calls of
  // one program. The name may still be taken: PlaceCopy creates the file with CREATE_NEW and asks
  // for another name in that case.
  unsigned long long seed = GetTickCount64() * 0x9E3779B97F4A7C15ULL ^ (GetCurrentProcessId() * 0xC2B2AE3DULL) ^
                            (++counter * 0x165667B1ULL);
  std::string name = kTemporaryPrefix;
  for (int i = 0; i < 6; ++i) {
    name.push_back(kDigits[seed % 36]);
    seed /= 36;
  }
  return name + kTemporarySuffix;
}

// A name of our temporary files: the prefix, six characters, the suffix.
bool IsTemporaryName(const std::string& name) {
  const std::string_view prefix = kTemporaryPrefix;
  const std::string_view suffix = kTemporarySuffix;
  // The six here must match the number of characters TemporaryName draws, or leftovers would no
  // longer be recognised.
  return name.size() == prefix.size() + 6 + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix);
}

// The same file, untouched since `before`: same volume, index, size and last write.
bool Unchanged(const BY_HANDLE_FILE_INFORMATION& before, const BY_HANDLE_FILE_INFORMATION& now) {
  // TryMove compares the state seen when the copy began with the state just before the source is
  // deleted. Volume and index reveal another file under the same name; size and date reveal a new
  // save of the same file.
  return before.dwVolumeSerialNumber == now.dwVolumeSerialNumber && before.nFileIndexHigh == now.nFileIndexHigh &&
         before.nFileIndexLow == now.nFileIndexLow && before.nFileSizeHigh == now.nFileSizeHigh &&
         before.nFileSizeLow == now.nFileSizeLow &&
         before.ftLastWriteTime.dwLowDateTime == now.ftLastWriteTime.dwLowDateTime &&
         before.ftLastWriteTime.dwHighDateTime == now.ftLastWriteTime.dwHighDateTime;
}

// Owns one file handle and closes it once. Close may be called early, when a file has to be
// released before a rename or a deletion; the destructor then finds INVALID_HANDLE_VALUE and does
// nothing. Copying is forbidden because two owners would close the same handle twice.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  void Close() {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// Reads up to `size` bytes, fewer only at the end of the file; false on an error.
bool ReadFull(HANDLE file, char* data, DWORD size, DWORD& got) {
  got = 0;
  // ReadFile may return fewer bytes than asked before the end of the file. Filling the block
  // completely keeps the two files of SameBytes in step.
  while (got < size) {
    DWORD part = 0;
    if (!ReadFile(file, data + got, size - got, &part, nullptr)) return false;
    if (part == 0) break;
    got += part;
  }
  return true;
}

// The cheap answers come first: one identity means equal, two sizes mean different, and only then
// are the bytes read. The result is nullopt when a file cannot be opened, queried or read, so
// "unknown" is not mistaken for "different".
std::optional<bool> SameBytes(const std::string& a, const std::string& b) {
  const auto open = [](const std::string& path) {
    return CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  };
  Handle first(open(a));
  Handle second(open(b));
  if (!first.valid() || !second.valid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION one{}, two{};
  if (!GetFileInformationByHandle(first.get(), &one) || !GetFileInformationByHandle(second.get(), &two)) {
    return std::nullopt;
  }
  if (one.dwVolumeSerialNumber == two.dwVolumeSerialNumber && one.nFileIndexHigh == two.nFileIndexHigh &&
      one.nFileIndexLow == two.nFileIndexLow) {
    return true;
  }
  if (one.nFileSizeHigh != two.nFileSizeHigh || one.nFileSizeLow != two.nFileSizeLow) return false;
  std::vector<char> left(64 * 1024), right(64 * 1024);
  for (;;) {
    DWORD got = 0, other = 0;
    if (!ReadFull(first.get(), left.data(), static_cast<DWORD>(left.size()), got) ||
        !ReadFull(second.get(), right.data(), static_cast<DWORD>(right.size()), other)) {
      return std::nullopt;
    }
    // The counts are compared first, so memcmp sees only bytes both reads delivered. Two equal
    // files of 130 KiB go through blocks of 64, 64 and 2 KiB, then an empty one that ends the loop
    // with true.
    if (got != other || std::memcmp(left.data(), right.data(), got) != 0) return false;
    if (got == 0) return true;
  }
}

}  // namespace

// Cuts a path into a root without a final backslash, "C:" or "\\srv\share", and the names below
// it. A parsed base of "/drive_c/a" with the name "b" gives "C:" and {a, b}. False means that the
// path is not valid or names no drive or share.
bool WindowsFileSystem::Split(const std::string& path, std::string& root, std::vector<std::string>& names,
                              bool& trailing) {
  const ParsedPath parsed = ParseWindowsPath(path, "", NeedsWorkingFolder(path) ? WorkingBase() : "");
  if (!parsed.valid) return false;
  trailing = parsed.trailing_separator;
  names.clear();
  std::vector<std::string> base_names;
  std::string_view base = parsed.base;
  std::size_t start = 0;
  // The ninth character must be a slash or absent, so a longer name such as "/drive_cx" is not
  // taken for drive C.
  if (base.starts_with("/drive_") && base.size() >= 8 && (base.size() == 8 || base[8] == '/')) {
    root = std::string(1, static_cast<char>(base[7] - 'a' + 'A')) + ":";
    start = 8;
  } else if (base.starts_with("/unc") && (base.size() == 4 || base[4] == '/')) {
    start = 4;
  } else {
    return false;
  }
  for (std::size_t at = start; at < base.size();) {
    // At the last name find returns npos, which min brings back to the end of the text. The test
    // below skips the empty name between two slashes in a row.
    const std::size_t end = std::min(base.find('/', at + 1), base.size());
    if (end > at + 1) base_names.emplace_back(base.substr(at + 1, end - at - 1));
    at = end;
  }
  base_names.insert(base_names.end(), parsed.names.begin(), parsed.names.end());
  // The first two names of a share path are the server and the share, which cannot be walked like
  // folders: they become the root. "/unc/srv/share/x" gives "\\srv\share" and {x}; "/unc/srv"
  // alone is refused.
  if (root.empty() || base.starts_with("/unc")) {
    if (base_names.size() < 2) return false;
    root = "\\\\" + base_names[0] + "\\" + base_names[1];
    base_names.erase(base_names.begin(), base_names.begin() + 2);
  }
  names = std::move(base_names);
  return true;
}

// Trust in the listings starts with a copy, a move or a rename and lasts while calls follow one
// another within kBusyGapMs. Every call renews the time, even one that only asks a question. The
// gap is tested before trust is granted, so the first move after a pause starts from empty sets.
void WindowsFileSystem::Begin(bool moves_letters) {
  const ULONGLONG now = GetTickCount64();
  if (trusting_ && now - last_call_ > kBusyGapMs) trusting_ = false;
  // Nothing listed is kept once the letters stop moving: what comes next sees the disk afresh.
  if (!trusting_) sets_.Clear();
  if (moves_letters) trusting_ = true;
  last_call_ = now;
}

bool WindowsFileSystem::RootExists(const std::string& root) {
  if (trusting_) {
    DWORD error = 0;
    return sets_.Get(root, error) != nullptr;
  }
  // The backslash matters: "C:" alone means the current folder of that drive, "C:\" its root.
  const DWORD attributes = GetFileAttributesW(LongPath(root + "\\").c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// An empty result means no such name, but also a folder that could not be listed. WalkFolders asks
// sets_ itself because it has to tell the two apart.
std::vector<FolderSets::Match> WindowsFileSystem::Lookup(const std::string& folder, const std::string& name) {
  if (!trusting_) return AskDisk(folder, name);
  DWORD error = 0;
  const FolderSets::Names* names = sets_.Get(folder, error);
  if (names == nullptr) return {};
  return FolderSets::Find(*names, name);
}

// Tells whether a folder can hold two names that differ only in case, such as "Note.txt" and
// "note.txt". The answer is remembered only when the folder could be opened, so a folder that is
// missing now is asked again later.
bool WindowsFileSystem::MayHoldTwins(const std::string& folder) {
  if (const auto known = twins_.find(folder); known != twins_.end()) return known->second;
  bool twins = false;
  HANDLE handle = CreateFileW(LongPath(folder + "\\").c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    FILE_CASE_SENSITIVE_INFO info{};
    if (GetFileInformationByHandleEx(handle, static_cast<FILE_INFO_BY_HANDLE_CLASS>(23), &info, sizeof info)) {
      twins = (info.Flags & 1) != 0;  // FILE_CS_FLAG_CASE_SENSITIVE_DIR
    } else {
      // Wine does not know the question: its folders are a Linux file system's, where twins exist.
      twins = GetLastError() == ERROR_CALL_NOT_IMPLEMENTED;
    }
    CloseHandle(handle);
    twins_.emplace(folder, twins);
  }
  return twins;
}

// Returns the entries whose names equal `name` without regard to case, in the disk's own spelling
// and with their facts. A failed search gives an empty list, like a name that is not there.
std::vector<FolderSets::Match> WindowsFileSystem::AskDisk(const std::string& folder, const std::string& name) {
  std::vector<FolderSets::Match> entries;
  const bool twins = MayHoldTwins(folder);
  // A folder without twins finds the name through its index. In a case-sensitive folder the system
  // matches the exact name only; a pattern with a wild last character makes it list every name
  // that matches without regard to case, which we then check. The last character is a whole UTF-8
  // sequence ("côté" ends in two bytes), and a wild character stands for one UTF-16 unit: one
  // beyond the basic plane takes two.
  std::string pattern = name;
  // In such a folder "Note.txt" is searched as "Note.tx?". That finds "note.txt", but also
  // "Note.txa", which the FoldEqual test below drops.
  if (twins && !pattern.empty()) {
    std::size_t last = pattern.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(pattern[last]) & 0xC0) == 0x80) --last;
    const bool beyond_basic_plane = static_cast<unsigned char>(pattern[last]) >= 0xF0;
    pattern.resize(last);
    pattern += beyond_basic_plane ? "??" : "?";
  }
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileExW(LongPath(folder + "\\" + pattern).c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    // A short 8.3 alias leads to an entry of another name: no match here, as in a listing.
    std::string found = Narrow(data.cFileName);
    if (found == "." || found == ".." || !FoldEqual(found, name)) continue;
    EntryFacts facts;
    facts.attributes = data.dwFileAttributes;
    // The high half is widened before the shift, or its bits would be lost: high 1 and low 5 make
    // 4294967301 bytes.
    facts.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    facts.written = data.ftLastWriteTime;
    entries.push_back(FolderSets::Match{std::move(found), facts});
  } while (twins && FindNextFileW(find, &data));
  FindClose(find);
  return entries;
}

// Tries each spelling at each level: with both "Docs" and "docs" present, a file in either is
// enough. Locate is stricter and reports such a path as ambiguous. `level` must be below
// names.size(), which Exists ensures by handling a bare root itself.
bool WindowsFileSystem::AnyMatch(const std::string& folder, const std::vector<std::string>& names,
                                 std::size_t level, bool want_folder) {
  for (const FolderSets::Match& entry : Lookup(folder, names[level])) {
    if (level + 1 == names.size()) {
      if (entry.facts.is_folder() == want_folder) return true;
    } else if (entry.facts.is_folder() && AnyMatch(folder + "\\" + entry.name, names, level + 1, want_folder)) {
      return true;
    }
  }
  return false;
}

bool WindowsFileSystem::Exists(const std::string& path, bool want_folder) {
  std::string root;
  std::vector<std::string> names;
  bool trailing = false;
  if (!Split(path, root, names, trailing)) return false;
  // A path that ends in a separator asks for a folder, so "C:\a.txt\" is not an existing file.
  if (trailing && !want_folder) return false;
  if (names.empty()) return want_folder && RootExists(root);
  return AnyMatch(root, names, 0, want_folder);
}

bool WindowsFileSystem::FileExists(const std::string& path) {
  Begin(false);
  return Exists(path, false);
}

bool WindowsFileSystem::FolderExists(const std::string& path) {
  Begin(false);
  return Exists(path, true);
}

// The walk used while the listings are not trusted: each level is looked up on the disk. `folder`
// grows with the spelling found there, so "C:\DOCS" comes back as "C:\Docs" if that is the entry's
// name. With a count of 0 it is the root itself.
Status WindowsFileSystem::ProbeFolders(const std::string& root, const std::vector<std::string>& names,
                                       std::size_t count, bool create, const std::string& context,
                                       std::string& folder) {
  if (!RootExists(root)) return Fail(ErrorCode::kNotFound, context, error_texts::kNotFound);
  folder = root;
  for (std::size_t level = 0; level < count; ++level) {
    const std::vector<FolderSets::Match> entries = AskDisk(folder, names[level]);
    if (entries.size() > 1) return Fail(ErrorCode::kAmbiguous, context, error_texts::kAmbiguous);
    if (entries.size() == 1) {
      // A file stands where a folder is needed. When folders are being created the name is taken;
      // otherwise the path simply does not lead anywhere.
      if (!entries[0].facts.is_folder()) {
        return Fail(create ? ErrorCode::kAlreadyExists : ErrorCode::kNotFound, context,
                    error_texts::kFileWhereFolder);
      }
      folder += "\\" + entries[0].name;
      continue;
    }
    if (!create) return Fail(ErrorCode::kNotFound, context, error_texts::kNotFound);
    const std::string made = folder + "\\" + names[level];
    if (!CreateDirectoryW(LongPath(made).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return StatusFromWin32(GetLastError(), context);
    }
    folder = made;
  }
  return Status::Ok();
}

// Goes down `count` names from the root and returns the folder reached, creating missing ones if
// `create` is set. While the listings are trusted each level is answered from its set, and
// `folder` is written only on success.
Status WindowsFileSystem::WalkFolders(const std::string& root, const std::vector<std::string>& names,
                                      std::size_t count, bool create, const std::string& context,
                                      std::string& folder) {
  if (!trusting_) return ProbeFolders(root, names, count, create, context, folder);
  // The folders crossed so far, the root first. A folder a set showed that cannot be listed, or a
  // creation the set did not foresee, sends the walk back to list the folder above again, once.
  std::vector<std::string> reached{root};
  bool repaired = false;
  for (std::size_t level = 0;;) {
    const std::string here = reached[level];
    DWORD error = 0;
    const FolderSets::Names* set = sets_.Get(here, error);
    if (set == nullptr) {
      // `repaired` allows one step back for the whole walk: a folder that keeps vanishing ends as
      // not found instead of an endless loop.
      if (IsGone(error) && level > 0 && !repaired) {
        repaired = true;
        reached.pop_back();
        --level;
        continue;
      }
      // A root that cannot be listed is reported as not found whatever the cause; further down,
      // other errors keep their own description.
      if (level == 0 || IsGone(error)) return Fail(ErrorCode::kNotFound, context, error_texts::kNotFound);
      return StatusFromWin32(error, context);
    }
    // This test comes after the listing, so success also means that the last folder itself could
    // be listed.
    if (level == count) {
      folder = here;
      return Status::Ok();
    }
    const std::vector<FolderSets::Match> entries = FolderSets::Find(*set, names[level]);
    if (entries.size() > 1) return Fail(ErrorCode::kAmbiguous, context, error_texts::kAmbiguous);
    if (entries.size() == 1) {
      if (!entries[0].facts.is_folder()) {
        return Fail(create ? ErrorCode::kAlreadyExists : ErrorCode::kNotFound, context,
                    error_texts::kFileWhereFolder);
      }
      reached.push_back(here + "\\" + entries[0].name);
      ++level;
      continue;
    }
    if (!create) return Fail(ErrorCode::kNotFound, context, error_texts::kNotFound);
    const std::string made = here + "\\" + names[level];
    if (!CreateDirectoryW(LongPath(made).c_str(), nullptr)) {
      const DWORD failure = GetLastError();
      if ((IsTaken(failure) || IsGone(failure)) && !repaired) {
        // Made by another program meanwhile, or this folder itself is gone: list it again.
        repaired = true;
        // The level stays the same: the next turn looks for the name again, this time without the
        // listing that proved wrong.
        sets_.Forget(here);
        continue;
      }
      return StatusFromWin32(failure, context);
    }
    EntryFacts facts;
    facts.attributes = FILE_ATTRIBUTE_DIRECTORY;
    // The new folder is entered in its parent's set, and its own set starts out empty, so later
    // lookups agree with the disk.
    sets_.Added(here, names[level], facts);
    sets_.Empty(made);
    reached.push_back(made);
    ++level;
  }
}

// Finds the folder of a path and the entry for its last name. For "C:\DOCS\a.TXT" with
// "Docs\A.txt" on the disk, `folder` is "C:\Docs", `written` is "a.TXT" and `name` is "A.txt". A
// good status with `exists` false means that the folder is there and the name is free, which is
// what the creating operations need.
WindowsFileSystem::Place WindowsFileSystem::Locate(const std::string& path, const std::string& context) {
  Place place;
  std::string root;
  std::vector<std::string> names;
  if (!Split(path, root, names, place.trailing_separator)) {
    place.status = Fail(ErrorCode::kInvalidName, context, error_texts::kInvalidName);
    return place;
  }
  // A bare root has no last name to work on and gets a failed status even when it exists, so the
  // operations built on Locate do not act on a drive or a share.
  if (names.empty()) {
    const bool exists = RootExists(root);
    place.status = Fail(exists ? ErrorCode::kAlreadyExists : ErrorCode::kNotFound, context,
                        exists ? error_texts::kAlreadyExists : error_texts::kNotFound);
    return place;
  }
  // The last name is left out of the walk, as it may be a file or not exist yet.
  place.status = WalkFolders(root, names, names.size() - 1, false, context, place.folder);
  if (!place.status.ok()) return place;
  place.written = names.back();
  const std::vector<FolderSets::Match> entries = Lookup(place.folder, place.written);
  if (entries.size() > 1) {
    place.status = Fail(ErrorCode::kAmbiguous, context, error_texts::kAmbiguous);
    return place;
  }
  place.exists = entries.size() == 1;
  place.name = place.exists ? entries[0].name : place.written;
  if (place.exists) place.facts = entries[0].facts;
  place.is_folder = place.exists && place.facts.is_folder();
  return place;
}

// Decides whether a failure deserves a second try. An error that is neither "gone" nor "taken" is
// final. For the others the sets of the named folders are dropped, so that the second try does not
// repeat the decision that failed.
WindowsFileSystem::Attempt WindowsFileSystem::Contradicted(Status status, DWORD error,
                                                           std::initializer_list<std::string> folders) {
  Attempt attempt{std::move(status)};
  if (!IsGone(error) && !IsTaken(error)) return attempt;
  attempt.contradiction = true;
  attempt.taken = IsTaken(error);
  for (const std::string& folder : folders) sets_.Forget(folder);
  return attempt;
}

template <typename Try>
Status WindowsFileSystem::WithSecondLook(Try attempt) {
  // At most two tries: the status of the second is final, even if it meets another contradiction.
  // It is told whether the first found the name taken, which lets a copy or a move refuse a file
  // that has just appeared.
  Attempt first = attempt(false);
  if (!first.contradiction) return std::move(first.status);
  return std::move(attempt(first.taken).status);
}

// Creates the last folder only: a missing parent is an error, unlike in ForceFolders. A file or a
// folder that already bears the name is refused.
Status WindowsFileSystem::CreateFolder(const std::string& path) {
  Begin(false);
  const std::string context = "création du dossier " + path;
  return WithSecondLook([&](bool) -> Attempt {
    const Place place = Locate(path, context);
    if (!place.status.ok()) return {place.status};
    if (place.exists) return {Fail(ErrorCode::kAlreadyExists, context, error_texts::kAlreadyExists)};
    if (!CreateDirectoryW(LongPath(place.WrittenPath()).c_str(), nullptr)) {
      const DWORD error = GetLastError();
      return Contradicted(StatusFromWin32(error, context), error, {place.folder});
    }
    EntryFacts facts;
    facts.attributes = FILE_ATTRIBUTE_DIRECTORY;
    // Without these two entries a trusted listing would go on saying that the name is free.
    sets_.Added(place.folder, place.written, facts);
    sets_.Empty(place.WrittenPath());
    return {Status::Ok()};
  });
}

Status WindowsFileSystem::ForceFolders(const std::string& path) {
  Begin(false);
  const std::string context = "création du dossier " + path;
  std::string root;
  std::vector<std::string> names;
  bool trailing = false;
  if (!Split(path, root, names, trailing)) return Fail(ErrorCode::kInvalidName, context, error_texts::kInvalidName);
  std::string folder;
  // The count covers every name, so the last folder is created too, and one that already exists is
  // a success. There is no second look around this call: the trusted walk does its own repair.
  return WalkFolders(root, names, names.size(), true, context, folder);
}

void WindowsFileSystem::SweepLeftovers(const std::string& folder) {
  // Each folder is swept once. It is marked only after its listing succeeded, so a folder that
  // could not be listed gets another chance.
  if (swept_.contains(folder)) return;
  DWORD error = 0;
  const FolderSets::Names* names = sets_.Get(folder, error);
  if (names == nullptr) return;
  swept_.insert(folder);
  // A writer holds its temporary file open without sharing: only a dead writer's file goes. Only
  // a file with our mark and our exact name pattern is ours: a letter may bear such a name.
  std::vector<std::string> leftovers;
  // The names are gathered first because Removed changes the set this loop goes through.
  for (const auto& [name, facts] : *names) {
    if (!facts.is_folder() && (facts.attributes & FILE_ATTRIBUTE_TEMPORARY) != 0 && IsTemporaryName(name)) {
      leftovers.push_back(name);
    }
  }
  for (const std::string& name : leftovers) {
    if (DeleteFileW(LongPath(folder + "\\" + name).c_str())) sets_.Removed(folder, name);
  }
}

// Checks shared by copy and move. The source must be an existing file; the target may be free or
// another file, but not a folder. The source is checked first, so its failure is the one reported
// when both paths are wrong. Whether an existing target may be replaced is left to the caller.
Status WindowsFileSystem::PrepareTransfer(const std::string& from, const std::string& to, const std::string& context,
                                          Place& source, Place& target) {
  source = Locate(from, context);
  if (!source.status.ok()) return source.status;
  if (!source.exists || source.is_folder || source.trailing_separator) {
    return Fail(ErrorCode::kNotFound, context, error_texts::kNotAFile);
  }
  target = Locate(to, context);
  if (!target.status.ok()) return target.status;
  if (target.trailing_separator) return Fail(ErrorCode::kInvalidName, context, error_texts::kInvalidName);
  if (target.exists && target.is_folder) return Fail(ErrorCode::kAlreadyExists, context, error_texts::kFolderTaken);
  // Catches a target that is the source itself under another spelling or another hard link.
  // Replacing it would put a file in place of itself, and a move between such names would then
  // delete the source.
  if (target.exists && SameFileByPath(source.Path(), target.Path())) {
    return Fail(ErrorCode::kAlreadyExists, context, error_texts::kSameFile);
  }
  return Status::Ok();
}

// Writes the copy under a temporary name in the target's folder, flushes it, then renames it onto
// the target: a failure before the rename leaves an existing target untouched. The source stays.
// If `copied` is given, it receives the source's identity, size and date as they were before the
// first byte was read.
WindowsFileSystem::Attempt WindowsFileSystem::PlaceCopy(const Place& source, const Place& target,
                                                        const std::string& context,
                                                        BY_HANDLE_FILE_INFORMATION* copied) {
  SweepLeftovers(target.folder);
  DWORD error = 0;
  HANDLE opened = INVALID_HANDLE_VALUE;
  if (!WithRetries(
          [&] {
            // Sharing for reading only keeps writers out while the copy runs. If a program already
            // has the file open for writing, the call fails with a sharing violation and
            // WithRetries waits for it.
            opened = CreateFileW(LongPath(source.Path()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
            return opened != INVALID_HANDLE_VALUE;
          },
          error)) {
    return Contradicted(StatusFromWin32(error, context), error, {source.folder});
  }
  Handle in(opened);
  // Asked through the open handle, not the path, so the answer describes the very file being read.
  if (copied != nullptr && !GetFileInformationByHandle(in.get(), copied)) {
    return {StatusFromWin32(GetLastError(), context)};
  }
  std::string temporary;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = target.folder + "\\" + TemporaryName();
    // SweepLeftovers relies on both choices: no sharing makes its deletion fail while this writer
    // lives, and FILE_ATTRIBUTE_TEMPORARY is the mark it looks for.
    created = CreateFileW(LongPath(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      error = GetLastError();
      // Only a vanished folder leads to a second look. A clash at this point would concern the
      // temporary name, not the target, so other errors are passed on as 0.
      return Contradicted(StatusFromWin32(error, context), IsGone(error) ? error : 0, {target.folder});
    }
  }
  if (created == INVALID_HANDLE_VALUE) return {StatusFromWin32(ERROR_FILE_EXISTS, context)};
  Handle out(created);
  const auto abandon = [&](DWORD failure) {
    // The file was opened without sharing, so it must be closed before it can be deleted. The
    // caller's error code arrives as a value and the cleanup cannot change it.
    out.Close();
    DeleteFileW(LongPath(temporary).c_str());
    return Attempt{StatusFromWin32(failure, context)};
  };
  std::uint64_t size = 0;
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      return abandon(GetLastError());
    }
    if (got == 0) break;
    // WriteFile may take fewer bytes than offered; the loop goes on from where it stopped.
    for (DWORD done = 0; done < got;) {
      DWORD put = 0;
      if (!WriteFile(out.get(), buffer.data() + done, got - done, &put, nullptr)) return abandon(GetLastError());
      done += put;
    }
    size += got;
  }
  // The copy keeps the letter's date, as the system's own copy does.
  FILETIME created_at{}, accessed_at{}, written_at{};
  // Set after the last write, which would otherwise renew the date. The two null pointers leave
  // the creation and access times as they are.
  if (GetFileTime(in.get(), &created_at, &accessed_at, &written_at)) {
    SetFileTime(out.get(), nullptr, nullptr, &written_at);
  }
  // The copy is on the disk before it takes the final name. TryMove depends on this, as it deletes
  // the source afterwards.
  if (!FlushFileBuffers(out.get())) return abandon(GetLastError());
  out.Close();
  in.Close();
  // Only a file the set knows is replaced: one that appeared meanwhile makes the move fail.
  const std::string destination = target.exists ? target.Path() : target.WrittenPath();
  // Without MOVEFILE_REPLACE_EXISTING the rename fails if a file has come under the name since the
  // lookup; that error then goes through Contradicted.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (target.exists ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!WithRetries(
          [&] { return MoveFileExW(LongPath(temporary).c_str(), LongPath(destination).c_str(), flags) != 0; },
          error)) {
    DeleteFileW(LongPath(temporary).c_str());
    return Contradicted(ChangeFailed(error, destination, context), error, {target.folder});
  }
  // The placed copy is a letter like any other: the mark of our temporary files goes.
  EntryFacts facts;
  facts.attributes = FILE_ATTRIBUTE_ARCHIVE;
  facts.size = size;
  facts.written = written_at;
  const DWORD attributes = GetFileAttributesW(LongPath(destination).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // An ARCHIVE and TEMPORARY file keeps ARCHIVE alone. If nothing is left, FILE_ATTRIBUTE_NORMAL
    // is written, the value Windows uses for a file without other attributes. A letter that kept
    // the mark could be swept if its name also had our pattern.
    const DWORD rest = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_TEMPORARY);
    if ((attributes & FILE_ATTRIBUTE_TEMPORARY) != 0) {
      SetFileAttributesW(LongPath(destination).c_str(), rest == 0 ? FILE_ATTRIBUTE_NORMAL : rest);
    }
    facts.attributes = rest == 0 ? FILE_ATTRIBUTE_NORMAL : rest;
  }
  // The old entry goes first, so its size and date do not remain beside those of the new file.
  if (target.exists) sets_.Removed(target.folder, target.name);
  sets_.Added(target.folder, target.exists ? target.name : target.written, facts);
  return {Status::Ok()};
}

Status WindowsFileSystem::FixCase(const Place& target, const std::string& context) {
  // Replacing a file keeps the spelling it had on the disk: a copy to "a.txt" over "A.txt" is
  // still called "A.txt". The rename here gives it the case the caller wrote.
  if (!target.exists || target.name == target.written) return Status::Ok();
  return ChangeCase(target.folder, target.name, target.written, context);
}

// Renames a file to a name that differs only in case, then checks on the disk that the new
// spelling really took. The facts of the entry are read first, because they are entered again
// under the new name.
Status WindowsFileSystem::ChangeCase(const std::string& folder, const std::string& from, const std::string& to,
                                     const std::string& context) {
  EntryFacts facts;
  for (const FolderSets::Match& entry : Lookup(folder, from)) {
    if (entry.name == from) facts = entry.facts;
  }
  DWORD error = 0;
  const auto rename = [&](const std::string& a, const std::string& b) {
    return WithRetries(
        [&] {
          return MoveFileExW(LongPath(folder + "\\" + a).c_str(), LongPath(folder + "\\" + b).c_str(), 0) != 0;
        },
        error);
  };
  // Whatever happens below, the set holds the name the disk shows at the end, or is listed again.
  const auto failed = [&] {
    sets_.Forget(folder);
    return StatusFromWin32(error, context);
  };
  if (!rename(from, to)) return failed();
  // The disk is asked directly: the set still holds the old name and cannot tell what the rename
  // did.
  const std::vector<FolderSets::Match> now = AskDisk(folder, to);
  if (now.size() == 1 && now[0].name != to) {
    // Some file systems (Wine's among them) take a rename that changes only the case as done and
    // keep the old entry: the name goes through another one first. That one is not a temporary
    // name, which a later sweep would remove: a crash between the two steps leaves the whole file
    // under a name that tells what it is.
    const std::string aside = to + ".~casse";
    if (!rename(now[0].name, aside)) return failed();
    if (!rename(aside, to)) return failed();
  } else if (now.size() != 1) {
    // The rename succeeded but the disk shows no such entry, or several. The set is dropped rather
    // than guessed at, and the call still counts as done.
    sets_.Forget(folder);
    return Status::Ok();
  }
  sets_.Removed(folder, from);
  sets_.Added(folder, to, facts);
  return Status::Ok();
}

// One try of a copy. A failed PlaceCopy is returned whole, with its mark of a contradiction, so
// that WithSecondLook can act on it. The case of the name is corrected last, once the content is
// in place.
WindowsFileSystem::Attempt WindowsFileSystem::TryCopy(const std::string& from, const std::string& to, bool replace,
                                                      const std::string& context) {
  Place source, target;
  if (Status prepared = PrepareTransfer(from, to, context, source, target); !prepared.ok()) return {prepared};
  if (!replace && target.exists) return {Fail(ErrorCode::kAlreadyExists, context, kFileTaken)};
  if (Attempt placed = PlaceCopy(source, target, context); !placed.status.ok()) return placed;
  return {FixCase(target, context)};
}

Status WindowsFileSystem::CopyFile(const std::string& from, const std::string& to) {
  Begin(true);
  const std::string context = "copie de " + from + " vers " + to;
  // A file that appeared where the set held none is not ours to replace: the second look refuses it.
  return WithSecondLook([&](bool appeared) { return TryCopy(from, to, !appeared, context); });
}

// One try of a move: a plain rename when both paths are on one volume, otherwise a copy followed
// by the deletion of the source. The source is deleted only after its copy is in place and the
// source was seen unchanged.
WindowsFileSystem::Attempt WindowsFileSystem::TryMove(const std::string& from, const std::string& to, bool replace,
                                                      const std::string& context) {
  Place source, target;
  if (Status prepared = PrepareTransfer(from, to, context, source, target); !prepared.ok()) return {prepared};
  // The walk to the target told whether a file bears its name: no second look is needed.
  if (!replace && target.exists) return {Fail(ErrorCode::kAlreadyExists, context, kFileTaken)};
  SweepLeftovers(target.folder);
  // Only a file the set knows is replaced: one that appeared meanwhile makes the move fail.
  const std::string destination = target.exists ? target.Path() : target.WrittenPath();
  // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails with
  // ERROR_NOT_SAME_DEVICE and goes through the checked copy below instead of the system's own.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (target.exists ? MOVEFILE_REPLACE_EXISTING : 0);
  DWORD error = 0;
  const bool moved = WithRetries(
      [&] { return MoveFileExW(LongPath(source.Path()).c_str(), LongPath(destination).c_str(), flags) != 0; }, error);
  if (moved) {
    sets_.Removed(source.folder, source.name);
    if (target.exists) sets_.Removed(target.folder, target.name);
    // A rename changes neither size nor date, so the source's facts pass to the new entry. It
    // bears the disk's spelling until FixCase has run.
    sets_.Added(target.folder, target.exists ? target.name : target.written, source.facts);
    return {FixCase(target, context)};
  }
  if (error != ERROR_NOT_SAME_DEVICE) {
    // Gone: the letter, or a folder of either path. Taken: a file came under the target's name.
    if (IsTaken(error)) return Contradicted(ChangeFailed(error, destination, context), error, {target.folder});
    // This error does not tell which of the two paths lost something, so both folders are listed
    // again.
    return Contradicted(ChangeFailed(error, destination, context), error, {source.folder, target.folder});
  }
  // A copy of a link would be a copy of whatever it leads to, which is no letter of ours.
  const DWORD attributes = GetFileAttributesW(LongPath(source.Path()).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = GetLastError();
    return Contradicted(StatusFromWin32(error, context), error, {source.folder});
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return {Fail(ErrorCode::kOther, context, error_texts::kLinkNotCopied)};
  }
  // Another volume: a copy that reaches the disk first, then the source goes, only while it is
  // still what was copied (a letter saved meanwhile is copied again).
  for (int attempt = 1;; ++attempt) {
    // `copied` is the source as it was when this copy began, `now` the source after the copy was
    // placed.
    BY_HANDLE_FILE_INFORMATION copied{}, now{};
    if (Attempt placed = PlaceCopy(source, target, context, &copied); !placed.status.ok()) return placed;
    // The copy is in place now: a later attempt replaces it.
    if (!target.exists) {
      // Without this, the next attempt would rename without the right to replace and fail on the
      // copy this one has just placed.
      target.exists = true;
      target.name = target.written;
    }
    // The path is opened anew, since PlaceCopy has closed its handle; a file swapped in under the
    // same name shows another index.
    if (!IdentifyFile(source.Path(), now)) return {StatusFromWin32(GetLastError(), context)};
    if (Unchanged(copied, now)) break;
    // After the last attempt the move is reported as failed. The source is kept, and the latest
    // copy stays at the target.
    if (attempt == error_texts::kCopyAttempts) {
      return {Fail(ErrorCode::kOther, context, error_texts::kChangedDuringCopy)};
    }
  }
  // If the source cannot be deleted, the error is returned and the letter stays in both places.
  if (!WithRetries([&] { return DeleteFileW(LongPath(source.Path()).c_str()) != 0; }, error)) {
    return {ChangeFailed(error, source.Path(), context)};
  }
  sets_.Removed(source.folder, source.name);
  return {FixCase(target, context)};
}

Status WindowsFileSystem::Move(const std::string& from, const std::string& to, bool replace) {
  Begin(true);
  const std::string context = "déplacement de " + from + " vers " + to;
  // A file that appeared where the set held none is not ours to replace: the second look refuses it.
  return WithSecondLook([&](bool appeared) { return TryMove(from, to, replace && !appeared, context); });
}

Status WindowsFileSystem::MoveFile(const std::string& from, const std::string& to) { return Move(from, to, true); }

Status WindowsFileSystem::MoveFileIfFree(const std::string& from, const std::string& to) {
  return Move(from, to, false);
}

// Deletes a file, not a folder. This does not start a period of trust in the listings, but within
// one the set must lose the entry as well, or later lookups would still find the file.
Status WindowsFileSystem::DeleteFile(const std::string& path) {
  Begin(false);
  const std::string context = "suppression de " + path;
  return WithSecondLook([&](bool) -> Attempt {
    const Place place = Locate(path, context);
    if (!place.status.ok()) return {place.status};
    if (!place.exists || place.is_folder || place.trailing_separator) {
      return {Fail(ErrorCode::kNotFound, context, error_texts::kNotAFile)};
    }
    DWORD error = 0;
    if (!WithRetries([&] { return DeleteFileW(LongPath(place.Path()).c_str()) != 0; }, error)) {
      return Contradicted(ChangeFailed(error, place.Path(), context), error, {place.folder});
    }
    sets_.Removed(place.folder, place.name);
    return {Status::Ok()};
  });
}

Status WindowsFileSystem::RemoveEmptyFolder(const std::string& path) {
  Begin(false);
  const std::string context = "suppression du dossier " + path;
  return WithSecondLook([&](bool) -> Attempt {
    const Place place = Locate(path, context);
    if (!place.status.ok()) return {place.status};
    // A drive or a share is never removed; a junction or a link to a folder is not a folder here.
    // The disk is asked rather than the set: a folder swapped for a link meanwhile stays.
    const DWORD attributes = place.exists && place.is_folder && !place.folder.empty()
                                 ? GetFileAttributesW(LongPath(place.Path()).c_str())
                                 : INVALID_FILE_ATTRIBUTES;
    if (place.exists && attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      return Contradicted(Fail(ErrorCode::kNotFound, context, error_texts::kNotAFolder), error, {place.folder});
    }
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return {Fail(ErrorCode::kNotFound, context, error_texts::kNotAFolder)};
    }
    if (!RemoveDirectoryW(LongPath(place.Path()).c_str())) {
      const DWORD error = GetLastError();
      // MapError files this error under kAlreadyExists, which would mislead here, so it is caught
      // before the general translation.
      if (error == ERROR_DIR_NOT_EMPTY) return {Fail(ErrorCode::kOther, context, error_texts::kFolderNotEmpty)};
      return Contradicted(StatusFromWin32(error, context), error, {place.folder});
    }
    sets_.Removed(place.folder, place.name);
    // What was known under this path must go: a folder created again under the same name is listed
    // afresh, and swept again for leftovers.
    sets_.Forget(place.Path(), true);
    swept_.erase(place.Path());
    return {Status::Ok()};
  });
}

Status WindowsFileSystem::RenameFile(const std::string& path, const std::string& new_name) {
  Begin(true);
  const std::string context = "renommage de " + path + " en " + new_name;
  const std::string written(WithoutTrailingDot(new_name));
  // The separators are looked for in the name as given, so a rename cannot carry the file into
  // another folder. Validity is judged on the name without its trailing dot, the one that is
  // written.
  if (new_name.find_first_of("\\/") != std::string::npos || !IsValidWindowsName(written)) {
    return Fail(ErrorCode::kInvalidName, context, error_texts::kInvalidName);
  }
  return WithSecondLook([&](bool) -> Attempt {
    const Place place = Locate(path, context);
    if (!place.status.ok()) return {place.status};
    if (!place.exists || place.is_folder || place.trailing_separator) {
      return {Fail(ErrorCode::kNotFound, context, error_texts::kNotAFile)};
    }
    for (const FolderSets::Match& entry : Lookup(place.folder, written)) {
      // The file's own entry also matches when only the case changes; any other entry that matches
      // makes the name taken.
      if (entry.name != place.name) return {Fail(ErrorCode::kAlreadyExists, context, error_texts::kAlreadyExists)};
    }
    // "a.txt" to "A.txt" is the same name to a file system that ignores case, so it takes the
    // route that checks the result on the disk.
    if (place.name != written && FoldEqual(place.name, written)) {
      return {ChangeCase(place.folder, place.name, written, context)};
    }
    DWORD error = 0;
    const std::string destination = place.folder + "\\" + written;
    // With flags 0 an existing file is not replaced. If the name was taken since the lookup, the
    // second look finds that file and reports it.
    if (!WithRetries(
            [&] { return MoveFileExW(LongPath(place.Path()).c_str(), LongPath(destination).c_str(), 0) != 0; },
            error)) {
      return Contradicted(ChangeFailed(error, place.Path(), context), error, {place.folder});
    }
    sets_.Removed(place.folder, place.name);
    sets_.Added(place.folder, written, place.facts);
    return {Status::Ok()};
  });
}

// True only when both paths lead to existing files with one identity; a path that cannot be
// resolved gives false. The contexts are empty because the statuses are not passed on.
bool WindowsFileSystem::SameFile(const std::string& a, const std::string& b) {
  Begin(false);
  const Place first = Locate(a, "");
  const Place second = Locate(b, "");
  return first.status.ok() && second.status.ok() && first.exists && second.exists && !first.is_folder &&
         !second.is_folder && SameFileByPath(first.Path(), second.Path());
}

// Nullopt when either path is not an existing file or cannot be read, so a caller can tell
// "different" from "not known".
std::optional<bool> WindowsFileSystem::SameContent(const std::string& a, const std::string& b) {
  Begin(false);
  const Place first = Locate(a, "");
  const Place second = Locate(b, "");
  if (!first.status.ok() || !second.status.ok() || !first.exists || !second.exists || first.is_folder ||
      second.is_folder || first.trailing_separator || second.trailing_separator) {
    return std::nullopt;
  }
  return SameBytes(first.Path(), second.Path());
}

std::optional<std::string> WindowsFileSystem::NativePathOfFile(const std::string& path) {
  Begin(false);
  const Place place = Locate(path, "");
  if (!place.status.ok() || !place.exists || place.is_folder || place.trailing_separator) return std::nullopt;
  // The path has the folders and the name as the disk spells them, not as the caller wrote them.
  return place.Path();
}

std::optional<FileFacts> WindowsFileSystem::FactsOfFile(const std::string& path) {
  Begin(false);
  const Place place = Locate(path, "");
  if (!place.status.ok() || !place.exists || place.is_folder || place.trailing_separator) return std::nullopt;
  constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000LL;
  // The date is a count of 100-nanosecond ticks since 1601, split into two halves. Taking off the
  // ticks up to 1970 and multiplying by 100 gives nanoseconds since 1970: 10000000 ticks past that
  // point become 1000000000, one second. Earlier dates come out negative.
  const auto ticks = (static_cast<std::int64_t>(place.facts.written.dwHighDateTime) << 32) |
                     place.facts.written.dwLowDateTime;
  return FileFacts{static_cast<std::int64_t>(place.facts.size), (ticks - kTicksFrom1601To1970) * 100};
}

std::optional<std::string> WindowsFileSystem::NativePathOfFolder(const std::string& path) {
  std::string root;
  std::vector<std::string> names;
  bool trailing = false;
  Begin(false);
  if (!Split(path, root, names, trailing)) return std::nullopt;
  // The caller may write into the folder by itself: its set is listed again when next used.
  if (names.empty()) {
    // A root needs its own branch because Locate refuses it. It is returned with its backslash, as
    // "C:" alone would mean the drive's current folder; other folders come back without one.
    if (!RootExists(root)) return std::nullopt;
    sets_.Forget(root);
    return root + "\\";
  }
  const Place place = Locate(path, "");
  if (!place.status.ok() || !place.exists || !place.is_folder) return std::nullopt;
  sets_.Forget(place.Path());
  return place.Path();
}

// Brings a native path to the plain Windows form: "/" becomes "\" and the long prefix goes, so
// "\\?\C:\a" gives "C:\a". It asks the disk directly and leaves the listings alone.
std::optional<std::string> WindowsFileSystem::WindowsPathOfNative(const std::string& native_path) {
  std::string path = native_path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  if (path.starts_with("\\\\?\\UNC\\")) {
    path = "\\\\" + path.substr(8);
  } else if (path.starts_with("\\\\?\\")) {
    path = path.substr(4);
  }
  const bool absolute = (path.size() >= 3 && path[1] == ':' && path[2] == '\\') || path.starts_with("\\\\");
  // A relative path is refused, and so is one whose attributes cannot be read; files and folders
  // are both accepted.
  if (!absolute || GetFileAttributesW(LongPath(path).c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return path;
}

}  // namespace classement::platform_windows
