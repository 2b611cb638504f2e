/*
 * Answers questions about files as if the planned changes had been made, while the real file
 * system is only read. A path is parsed into a root and names, then looked up by its folded key,
 * first in the overlay of planned nodes and then on the disk. Operations check source, target and
 * parent through that lookup, store nodes in the overlay and tell the log, so that later calls see
 * the effect of earlier ones. A moved or copied real file keeps the real path where its bytes lie;
 * a file written by the plan carries its bytes in its node.
 */
#include "platform/planning/PlanningFileSystem.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/ErrorTexts.h"
#include "platform/text/CaseFold.h"
#include "platform/text/PathParser.h"

namespace classement {
namespace {

using platform_text::FoldName;
using platform_text::IsValidWindowsName;
using platform_text::WithoutTrailingDot;

Status Fail(ErrorCode code, const std::string& context, const char* description) {
  return Status::Failure(code, context, description);
}

// Each name of `text` between two "\" ("" and "." skipped, ".." one level up, never above the
// first `fixed`); false when a name cannot be a Windows name.
bool AddNames(std::string_view text, std::vector<std::string>& names, std::size_t fixed) {
  std::size_t start = 0;
  // The bound is inclusive: an empty text takes one round with an empty name, which is skipped,
  // and the last name leaves start at size + 1, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\\', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    if (raw.empty() || raw == ".") continue;
    if (raw == "..") {
      // A ".." with nothing left to remove is dropped: with fixed at 0, "a\..\..\b" leaves just
      // "b".
      if (names.size() > fixed) names.pop_back();
      continue;
    }
    const std::string_view name = WithoutTrailingDot(raw);
    if (!IsValidWindowsName(name)) return false;
    names.emplace_back(name);
  }
  return true;
}

}  // namespace

PlanningFileSystem::Parsed PlanningFileSystem::Parse(const std::string& path) {
  Parsed parsed;
  // Early returns leave the result not valid, which Find and the operations test. A zero byte is
  // refused because a native call would take it for the end of the path.
  if (path.empty() || path.find('\0') != std::string::npos) return parsed;
  parsed.trailing_separator = path.back() == '\\';
  std::string_view rest(path);
  if (rest.starts_with("\\\\")) {
    // "\\server\share\...": the server and the share make the root.
    std::vector<std::string> share;
    rest.remove_prefix(2);
    const std::size_t server_end = rest.find('\\');
    if (server_end == std::string_view::npos) return parsed;
    // Without a further separator find gives npos, and min then takes the whole rest:
    // "\\server\share" is complete as it stands.
    const std::size_t share_end = std::min(rest.find('\\', server_end + 1), rest.size());
    // Exactly two names must remain. "\\server\\x" yields the server alone, since the empty name
    // is skipped, and is refused.
    if (!AddNames(rest.substr(0, share_end), share, 0) || share.size() != 2) return parsed;
    parsed.root = "\\\\" + share[0] + "\\" + share[1];
    rest.remove_prefix(share_end);
  } else if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    // The letter is upper-cased so that "c:" and "C:" show the same root. The casts matter:
    // isalpha and toupper are undefined for a negative char.
    parsed.root = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])))) + ":";
    rest.remove_prefix(2);
  } else if (rest.starts_with('\\')) {
    parsed.root = "\\";
  }
  parsed.valid = AddNames(rest, parsed.names, 0);
  return parsed;
}

// Find builds the same key name by name. The two must fold and join alike, or a node stored under
// one form would not be found under the other.
std::string PlanningFileSystem::KeyOf(const Parsed& parsed) {
  std::string key = FoldName(parsed.root);
  for (const std::string& name : parsed.names) key.append("\\").append(FoldName(name));
  return key;
}

std::string PlanningFileSystem::PathOf(const Parsed& parsed) {
  std::string path = parsed.root;
  if (parsed.root.size() == 2 && parsed.root[1] == ':') path += '\\';  // "C:\"
  for (std::size_t i = 0; i < parsed.names.size(); ++i) {
    // No separator is put before the first name of a relative path, which would turn it into a
    // rooted one, nor a second one after a root that ends in "\".
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += parsed.names[i];
  }
  // A relative path without names becomes ".", because Parse refuses an empty string.
  return path.empty() ? "." : path;
}

// The parent of a root is the root itself. The separator flag marks the result as a folder's path.
PlanningFileSystem::Parsed PlanningFileSystem::ParentOf(Parsed parsed) {
  if (!parsed.names.empty()) parsed.names.pop_back();
  parsed.trailing_separator = true;
  return parsed;
}

// The overlay is asked before the disk, since a planned change hides what is really there. The
// node pointer in the answer refers into the overlay, so storing under the same key changes what
// it points to.
PlanningFileSystem::Place PlanningFileSystem::Find(const Parsed& parsed) {
  Place place;
  place.parsed = parsed;
  if (!parsed.valid) return place;
  place.key = FoldName(parsed.root);
  place.real_path = PathOf(parsed);
  // Below a folder made by the plan, or a name the plan turned into a file or removed, the real
  // disk has nothing to say.
  bool made_above = false;
  for (std::size_t i = 0; i < parsed.names.size(); ++i) {
    place.key.append("\\").append(FoldName(parsed.names[i]));
    // The last name is the one looked for, not a folder above it; its key is complete here and is
    // looked up after the loop.
    if (i + 1 == parsed.names.size()) break;
    const auto above = overlay_.find(place.key);
    if (above == overlay_.end()) continue;
    // The key stops at this ancestor and is not that of the path asked for. A node may therefore
    // be stored under it only once the parent is known to be a folder, as CreateFolder and
    // CheckTarget make sure.
    if (above->second.kind != Node::Kind::kFolder) return place;
    made_above = true;
  }
  const auto entry = overlay_.find(place.key);
  if (entry != overlay_.end()) {
    place.node = &entry->second;
    switch (entry->second.kind) {
      case Node::Kind::kFile: place.found = Found::kFile; break;
      case Node::Kind::kFolder: place.found = Found::kFolder; break;
      case Node::Kind::kGone: place.found = Found::kNone; break;
    }
    return place;
  }
  // The folder above is the plan's and the overlay has no such name, so nothing is there, even if
  // the disk once held a folder of that name with files in it.
  if (made_above) return place;
  if (parsed.names.empty()) {
    if (real_.FolderExists(place.real_path)) place.found = Found::kFolder;
  } else if (real_.FileExists(place.real_path)) {
    // Only a name that two entries bear can exist and have no native path.
    place.found = real_.NativePathOfFile(place.real_path) ? Found::kFile : Found::kAmbiguous;
  } else if (real_.FolderExists(place.real_path)) {
    place.found = Found::kFolder;
  }
  return place;
}

// Gives a copy, so callers can overwrite the overlay entry and still hold the file's description.
// A file known only from the disk gets a fresh node whose source is its real path.
PlanningFileSystem::Node PlanningFileSystem::FileNode(const Place& place) const {
  if (place.node != nullptr) return *place.node;
  Node node;
  node.kind = Node::Kind::kFile;
  node.name = place.parsed.names.empty() ? std::string() : place.parsed.names.back();
  // The source stays good whatever the plan does with that path, as the disk does not change.
  // Swapping A and B through T ends with A's source at B and B's source at A.
  node.source = place.real_path;
  return node;
}

// Nothing when the plan wrote the bytes itself, as no real file holds them.
std::optional<std::string> PlanningFileSystem::SourceOf(const Place& place) const {
  const Node node = FileNode(place);
  if (node.bytes) return std::nullopt;
  return node.source;
}

void PlanningFileSystem::Tell(const std::string& action, std::vector<std::pair<std::string, std::string>> fields) {
  log_.Planned(PlannedChange{action, std::move(fields)});
}

bool PlanningFileSystem::FileExists(const std::string& path) {
  const Place place = Find(path);
  if (place.parsed.trailing_separator) return false;
  // Two entries sharing the name still count as a file that exists, though operations on it fail
  // as ambiguous.
  return place.found == Found::kFile || place.found == Found::kAmbiguous;
}

bool PlanningFileSystem::FolderExists(const std::string& path) { return Find(path).found == Found::kFolder; }

Status PlanningFileSystem::CreateFolder(const std::string& path) {
  const std::string context = "création du dossier " + path;
  const Place place = Find(path);
  if (!place.parsed.valid) return Fail(ErrorCode::kInvalidName, context, error_texts::kInvalidName);
  if (place.found == Found::kAmbiguous) return Fail(ErrorCode::kAmbiguous, context, error_texts::kAmbiguous);
  // A root is refused even when it is not found: it cannot be created, and names.back() below
  // needs at least one name.
  if (place.found != Found::kNone || place.parsed.names.empty()) {
    return Fail(ErrorCode::kAlreadyExists, context, error_texts::kAlreadyExists);
  }
  const Place parent = Find(ParentOf(place.parsed));
  if (parent.found == Found::kAmbiguous) return Fail(ErrorCode::kAmbiguous, context, error_texts::kAmbiguous);
  // Only one level is made here; ForceFolders is the one that makes missing parents.
  if (parent.found != Found::kFolder) return Fail(ErrorCode::kNotFound, context, error_texts::kNotFound);
  overlay_[place.key] = Node{Node::Kind::kFolder, place.parsed.names.back(), {}, std::nullopt, 0};
  Tell("create-folder", {{"path", path}});
  return Status::Ok();
}

// Walks down from the root, which must exist. A folder stored in one round is found in the overlay
// by the next. If only "C:\a" exists, "C:\a\b\c" logs "C:\a\b" and then "C:\a\b\c". Nothing exists
// below a folder just made, so a refusal comes before the first change.
Status PlanningFileSystem::ForceFolders(const std::string& path) {
  const std::string context = "création du dossier " + path;
  const Parsed parsed = Parse(path);
  if (!parsed.valid) return Fail(ErrorCode::kInvalidName, context, error_texts::kInvalidName);
  Parsed partial = parsed;
  partial.names.clear();
  if (Find(partial).found != Found::kFolder) return Fail(ErrorCode::kNotFound, context, error_texts::kNotFound);
  for (const std::string& name : parsed.names) {
    partial.names.push_back(name);
    const Place place = Find(partial);
    switch (place.found) {
      case Found::kFolder:
        continue;
      case Found::kFile:
        return Fail(ErrorCode::kAlreadyExists, context, error_texts::kFileWhereFolder);
      case Found::kAmbiguous:
        return Fail(ErrorCode::kAmbiguous, context, error_texts::kAmbiguous);
      case Found::kNone:
        overlay_[place.key] = Node{Node::Kind::kFolder, name, {}, std::nullopt, 0};
        Tell("create-folder", {{"path", PathOf(partial)}});
        break;
    }
  }
  return Status::Ok();
}

// Tells whether a file may be put at the target. An existing file passes, so a copy or a move
// replaces it; a folder of that name does not, and the parent must already exist.
Status PlanningFileSystem::CheckTarget(const Place& target, const std::string& context) {
  if (!target.parsed.valid || target.parsed.trailing_separator || target.parsed.names.empty()) {
    return Fail(ErrorCode::kInvalidName, context, error_texts::kInvalidName);
  }
  if (target.found == Found::kAmbiguous) return Fail(ErrorCode::kAmbiguous, context, error_texts::kAmbiguous);
  if (target.found == Found::kFolder) return Fail(ErrorCode::kAlreadyExists, context, error_texts::kFolderTaken);
  const Place parent = Find(ParentOf(target.parsed));
  if (parent.found == Found::kAmbiguous) return Fail(ErrorCode::kAmbiguous, context, error_texts::kAmbiguous);
  if (parent.found != Found::kFolder) return Fail(ErrorCode::kNotFound, context, error_texts::kNotFound);
  return Status::Ok();
}

// The checks that copying and moving share. It fills source and target for the caller, which may
// use them only when the status is ok.
Status PlanningFileSystem::CheckTransfer(const std::string& from, const std::string& to, const std::string& context,
                                         Place& source, Place& target) {
  source = Find(from);
  if (source.found == Found::kAmbiguous) return Fail(ErrorCode::kAmbiguous, context, error_texts::kAmbiguous);
  if (source.found != Found::kFile || source.parsed.trailing_separator) {
    return Fail(ErrorCode::kNotFound, context, error_texts::kNotAFile);
  }
  target = Find(to);
  if (Status checked = CheckTarget(target, context); !checked.ok()) return checked;
  // Catches one file reached by two paths, such as two spellings that differ in case. It is asked
  // only when the target exists, since a free name cannot be the source.
  if (target.found == Found::kFile && SameFile(from, to)) {
    return Fail(ErrorCode::kAlreadyExists, context, error_texts::kSameFile);
  }
  return Status::Ok();
}

Status PlanningFileSystem::CopyFile(const std::string& from, const std::string& to) {
  const std::string context = "copie de " + from + " vers " + to;
  Place source, target;
  if (Status checked = CheckTransfer(from, to, context, source, target); !checked.ok()) return checked;
  Node copy = FileNode(source);
  copy.name = target.parsed.names.back();
  // The copy shares the original's source or bytes, so a new identity is what makes SameFile tell
  // the two apart.
  copy.identity = next_identity_++;
  overlay_[target.key] = std::move(copy);
  Tell("copy", {{"path", from}, {"to", to}});
  return Status::Ok();
}

Status PlanningFileSystem::MoveFile(const std::string& from, const std::string& to) {
  const std::string context = "déplacement de " + from + " vers " + to;
  Place source, target;
  if (Status checked = CheckTransfer(from, to, context, source, target); !checked.ok()) return checked;
  // Taken before the source entry is overwritten below. The identity goes along unchanged, because
  // a moved file is still the same file.
  Node moved = FileNode(source);
  moved.name = target.parsed.names.back();
  // An empty node marks the name as gone. The entry has to stay: erasing it would let the real
  // file show through again.
  overlay_[source.key] = Node{};
  overlay_[target.key] = std::move(moved);
  Tell("move", {{"path", from}, {"to", to}});
  return Status::Ok();
}

Status PlanningFileSystem::DeleteFile(const std::string& path) {
  const std::string context = "suppression de " + path;
  const Place place = Find(path);
  if (place.found == Found::kAmbiguous) return Fail(ErrorCode::kAmbiguous, context, error_texts::kAmbiguous);
  if (place.found != Found::kFile || place.parsed.trailing_separator) {
    return Fail(ErrorCode::kNotFound, context, error_texts::kNotAFile);
  }
  overlay_[place.key] = Node{};
  Tell("delete", {{"path", path}});
  return Status::Ok();
}

Status PlanningFileSystem::RenameFile(const std::string& path, const std::string& new_name) {
  const std::string context = "renommage de " + path + " en " + new_name;
  // The new name does not pass through Parse, so separators are refused here and the trailing dot
  // is dropped by hand.
  if (new_name.find_first_of("\\/") != std::string::npos || !IsValidWindowsName(WithoutTrailingDot(new_name))) {
    return Fail(ErrorCode::kInvalidName, context, error_texts::kInvalidName);
  }
  const Place source = Find(path);
  if (source.found == Found::kAmbiguous) return Fail(ErrorCode::kAmbiguous, context, error_texts::kAmbiguous);
  if (source.found != Found::kFile || source.parsed.trailing_separator) {
    return Fail(ErrorCode::kNotFound, context, error_texts::kNotAFile);
  }
  Parsed renamed = ParentOf(source.parsed);
  renamed.trailing_separator = false;
  renamed.names.emplace_back(WithoutTrailingDot(new_name));
  const Place target = Find(renamed);
  // Equal keys mean a change of case, "a.txt" to "A.txt", which is allowed. Any other taken name
  // is refused, whereas MoveFile would replace a file there.
  if (target.key != source.key && target.found != Found::kNone) {
    return Fail(ErrorCode::kAlreadyExists, context, error_texts::kAlreadyExists);
  }
  Node node = FileNode(source);
  node.name = renamed.names.back();
  // The order matters when only the case changes: both lines then write the same entry, and
  // marking it gone last would lose the file.
  overlay_[source.key] = Node{};
  overlay_[target.key] = std::move(node);
  Tell("rename", {{"path", path}, {"to", PathOf(renamed)}});
  return Status::Ok();
}

namespace {

std::filesystem::path NativeFolderPath(const std::string& native) {
  // The char8_t string makes the path take the bytes as UTF-8 instead of the platform's narrow
  // encoding.
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(native.data()), native.size()));
}

}  // namespace

// A folder made by the plan is no link. A real one without a native path is answered as a link, so
// that RemoveEmptyFolder refuses it.
bool PlanningFileSystem::LinkToAFolder(const Place& folder) {
  if (folder.node != nullptr) return false;
  const std::optional<std::string> native = real_.NativePathOfFolder(folder.real_path);
  std::error_code error;
  return !native || std::filesystem::is_symlink(NativeFolderPath(*native), error);
}

// A folder is empty when no planned node below it is still present and each real entry in it has
// been marked gone. With a.txt and b.txt on the disk, moving a.txt away is not enough; b.txt has
// no entry in the overlay and the answer is false.
bool PlanningFileSystem::EmptyInPlan(const Place& folder) {
  // The separator keeps "C:\ab" from counting as inside "C:\a". Keys with this prefix lie side by
  // side in the sorted overlay, so the loop can stop at the first one without it.
  const std::string inside = folder.key + "\\";
  for (auto entry = overlay_.lower_bound(inside); entry != overlay_.end() && entry->first.starts_with(inside); ++entry) {
    if (entry->second.kind != Node::Kind::kGone) return false;
  }
  if (folder.node != nullptr) return true;  // a folder of the plan holds only what the plan put there
  const std::optional<std::string> native = real_.NativePathOfFolder(folder.real_path);
  if (!native) return false;
  std::error_code error;
  const std::filesystem::path at = NativeFolderPath(*native);
  for (std::filesystem::directory_iterator entry(at, error), end; !error && entry != end; entry.increment(error)) {
    const std::u8string name = entry->path().filename().u8string();
    // Folded like the overlay's keys, so that a real name is matched whatever its case.
    const auto taken = overlay_.find(inside + FoldName(std::string_view(reinterpret_cast<const char*>(name.data()), name.size())));
    if (taken == overlay_.end() || taken->second.kind != Node::Kind::kGone) return false;
  }
  // A folder that could not be read to its end counts as not empty, so that it is not removed on a
  // guess.
  return !error;
}

Status PlanningFileSystem::RemoveEmptyFolder(const std::string& path) {
  const std::string context = "suppression du dossier " + path;
  const Place place = Find(path);
  // Two real folders of that name: the disk answers that one is there, but gives no native path.
  const bool twins = place.found == Found::kFolder && place.node == nullptr && !place.parsed.names.empty() &&
                     !real_.NativePathOfFolder(place.real_path);
  if (place.found == Found::kAmbiguous || twins) {
    return Fail(ErrorCode::kAmbiguous, context, error_texts::kAmbiguous);
  }
  // A drive or a share is never removed, nor a link to a folder (not a folder of its own).
  if (place.found != Found::kFolder || place.parsed.names.empty() || LinkToAFolder(place)) {
    return Fail(ErrorCode::kNotFound, context, error_texts::kNotAFolder);
  }
  if (!EmptyInPlan(place)) return Fail(ErrorCode::kOther, context, error_texts::kFolderNotEmpty);
  // The gone mark hides the real folder from later lookups, and with it whatever path is asked for
  // below.
  overlay_[place.key] = Node{};
  Tell("remove-folder", {{"path", path}});
  return Status::Ok();
}

bool PlanningFileSystem::SameFile(const std::string& a, const std::string& b) {
  const Place first = Find(a), second = Find(b);
  if (first.found != Found::kFile || second.found != Found::kFile) return false;
  if (first.parsed.trailing_separator || second.parsed.trailing_separator) return false;
  const Node one = FileNode(first), other = FileNode(second);
  // Files from the disk share identity 0, while copied or written ones have numbers of their own;
  // a real file and a planned copy of it therefore differ here.
  if (one.identity != other.identity) return false;
  if (one.identity != 0) return true;  // one file of the plan's own has one place at a time
  // Compares the real paths the files came from, so a file moved in the plan is still recognised.
  return real_.SameFile(one.source, other.source);
}

std::optional<bool> PlanningFileSystem::SameContent(const std::string& a, const std::string& b) {
  const Place first = Find(a), second = Find(b);
  if (first.found != Found::kFile || second.found != Found::kFile) return std::nullopt;
  const std::optional<std::string> one = SourceOf(first), other = SourceOf(second);
  // When both contents lie on the disk the real file system compares them, at their sources and
  // not at their planned places. Otherwise both are read whole. No value means that the question
  // could not be answered, not that the files differ.
  if (one && other) return real_.SameContent(*one, *other);
  const std::optional<std::string> one_bytes = ReadWholeFile(a), other_bytes = ReadWholeFile(b);
  if (!one_bytes || !other_bytes) return std::nullopt;
  return *one_bytes == *other_bytes;
}

std::optional<std::string> PlanningFileSystem::ReadWholeFile(const std::string& path) {
  const Place place = Find(path);
  if (place.found != Found::kFile || place.parsed.trailing_separator) return std::nullopt;
  const Node node = FileNode(place);
  // The test is whether bytes were set, not whether there are some: an empty file written by the
  // plan reads as empty and does not fall through to the disk.
  if (node.bytes) return node.bytes;
  return real_.ReadWholeFile(node.source);
}

Status PlanningFileSystem::ReplaceWholeFile(const std::string& path, const std::string& bytes) {
  const std::string context = "enregistrement de " + path;
  const Parsed parsed = Parse(path);
  if (!parsed.valid || parsed.trailing_separator || parsed.names.empty()) {
    return Fail(ErrorCode::kInvalidName, context, error_texts::kInvalidName);
  }
  // Missing parents are planned first and logged before the file. The lookup has to follow, since
  // it gives a usable key only when the folders above are there.
  if (Status made = ForceFolders(PathOf(ParentOf(parsed))); !made.ok()) return made;
  const Place place = Find(parsed);
  if (place.found == Found::kAmbiguous) return Fail(ErrorCode::kAmbiguous, context, error_texts::kAmbiguous);
  if (place.found == Found::kFolder) return Fail(ErrorCode::kAlreadyExists, context, error_texts::kFolderTaken);
  Node written;
  written.kind = Node::Kind::kFile;
  written.name = parsed.names.back();
  written.bytes = bytes;
  // Replacing a file makes a new one: it gets a fresh identity even when the name was already
  // taken.
  written.identity = next_identity_++;
  overlay_[place.key] = std::move(written);
  Tell("write-file", {{"path", path}, {"bytes", std::to_string(bytes.size())}});
  return Status::Ok();
}

// This is where the bytes lie today, not where the plan puts them: after a move from A to B,
// asking for B gives the native path of A. A file written by the plan has none.
std::optional<std::string> PlanningFileSystem::NativePathOfFile(const std::string& path) {
  const Place place = Find(path);
  if (place.found != Found::kFile || place.parsed.trailing_separator) return std::nullopt;
  const std::optional<std::string> source = SourceOf(place);
  if (!source) return std::nullopt;
  return real_.NativePathOfFile(*source);
}

std::optional<std::string> PlanningFileSystem::NativePathOfFolder(const std::string& path) {
  const Place place = Find(path);
  // A folder of the plan is not on the disk yet, so it has no native path to give.
  if (place.found != Found::kFolder || place.node != nullptr) return std::nullopt;
  return real_.NativePathOfFolder(place.real_path);
}

}  // namespace classement
