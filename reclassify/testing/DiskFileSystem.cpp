/*
 * Carries out file operations, given as Windows paths, on the native folders under a prefix.
 * Resolve turns a path into a native folder and an entry name, matched without regard to case
 * against an index of that folder's names; the operation then acts on the disk and tells Added or
 * Removed. Copies and moves both end in PutInPlace, where a complete file takes the target name by
 * a rename. The indexes are shared by all of this: a change on disk that is not passed on to them
 * makes later lookups wrong.
 */
#include "reclassify/testing/DiskFileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/WindowsPath.h"

namespace classement::testing {
namespace fs = std::filesystem;

namespace {

// Maps the errno number in the error without looking at its category: on POSIX, the errors of
// std::filesystem and those made by CopySynced both carry errno values. A number not listed
// becomes kOther.
ErrorCode CodeOf(const std::error_code& error) {
  switch (static_cast<std::errc>(error.value())) {
    case std::errc::no_such_file_or_directory: return ErrorCode::kNotFound;
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted: return ErrorCode::kAccessDenied;
    case std::errc::no_space_on_device: return ErrorCode::kDiskFull;
    case std::errc::file_exists: return ErrorCode::kAlreadyExists;
    case std::errc::filename_too_long: return ErrorCode::kInvalidName;
    case std::errc::read_only_file_system: return ErrorCode::kReadOnly;
    case std::errc::io_error: return ErrorCode::kIoError;
    default: return ErrorCode::kOther;
  }
}

Status Failed(const std::error_code& error, const std::string& context) {
  return Status::Failure(CodeOf(error), context, error.message());
}

Status Failed(ErrorCode code, const std::string& context, const std::string& description) {
  return Status::Failure(code, context, description);
}

// Copies `from` to `to` (a fresh name) and makes the data reach the disk.
std::error_code CopySynced(const fs::path& from, const fs::path& to) {
  std::error_code error;
  // Overwriting lets a temporary file left by an interrupted copy be replaced instead of blocking
  // the next one.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  if (error) return error;
  const int fd = ::open(to.c_str(), O_RDONLY);
  if (fd < 0) return {errno, std::generic_category()};
  const int synced = ::fsync(fd);
  const int saved = errno;
  ::close(fd);
  if (synced != 0) return {saved, std::generic_category()};
  return {};
}

}  // namespace

DiskFileSystem::DiskFileSystem(fs::path prefix) : prefix_(std::move(prefix)) {}

// Reads a folder on first use and serves the kept names afterwards. With "a.doc" and "A.doc" on
// disk, the key "A.DOC" holds two names, which Resolve reports as ambiguous. A folder that cannot
// be opened gets an empty index. The reference stays valid when other folders are added, since
// std::map does not move its nodes.
DiskFileSystem::Index& DiskFileSystem::IndexOf(const fs::path& folder) {
  auto it = indexes_.find(folder);
  if (it != indexes_.end()) return it->second;
  Index index;
  std::error_code error;
  for (fs::directory_iterator entries(folder, error), end; !error && entries != end;
       entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    index[AsciiUpperCase(name)].push_back(name);
  }
  return indexes_.emplace(folder, std::move(index)).first->second;
}

void DiskFileSystem::Added(const fs::path& folder, const std::string& name) {
  auto& names = IndexOf(folder)[AsciiUpperCase(name)];
  // When IndexOf reads the folder only now, after the change on disk, the scan has already found
  // the name; listing it twice would make it look ambiguous.
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

void DiskFileSystem::Removed(const fs::path& folder, const std::string& name) {
  Index& index = IndexOf(folder);
  auto it = index.find(AsciiUpperCase(name));
  if (it == index.end()) return;
  std::erase(it->second, name);
  // A key exists only while it has at least one name: Resolve takes its presence as found and
  // reads front() without checking.
  if (it->second.empty()) index.erase(it);
  indexes_.erase(folder / name);  // a folder removed or renamed: forget its names
}

// Walks the path one component at a time. "C:\Base\LETTERS.DB" starts at drive_c, needs exactly
// one folder matching "BASE", then looks up "LETTERS.DB". The last entry may be missing: found is
// then false and name holds the name asked, which is how new folders and targets are resolved. A
// bare root such as "C:\" has no component and gives nullopt.
std::optional<DiskFileSystem::Resolved> DiskFileSystem::Resolve(const std::string& path) {
  fs::path folder;
  std::string_view rest(path);
  std::vector<std::string> components;
  if (rest.starts_with("\\\\")) {
    folder = prefix_ / "unc";
    rest.remove_prefix(2);
  } else if (rest.size() >= 3 && rest[1] == ':' && rest[2] == '\\' &&
             ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    // Setting bit 0x20 makes an ASCII letter lower case: 'C' (0x43) becomes 'c' (0x63).
    folder = prefix_ / (std::string("drive_") + static_cast<char>(rest[0] | 0x20));
    rest.remove_prefix(3);
  } else {
    return std::nullopt;  // no relative paths here: every test path is complete
  }
  const bool names_folder_only = rest.empty() || rest.back() == '\\';
  while (!rest.empty()) {
    const auto cut = rest.find('\\');
    std::string component(rest.substr(0, cut));
    rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    if (component.empty()) continue;  // a doubled "\" counts as one
    if (component == "." || component == ".." || component.find('/') != std::string::npos ||
        component.find('\0') != std::string::npos) {
      return std::nullopt;
    }
    if (component.size() > 1 && component.back() == '.' && component[component.size() - 2] != '.') {
      component.pop_back();  // "report." designates "report"
    }
    components.push_back(std::move(component));
  }
  if (components.empty()) return std::nullopt;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    const Index& index = IndexOf(folder);
    auto it = index.find(AsciiUpperCase(components[i]));
    if (it == index.end() || it->second.size() != 1) return std::nullopt;
    folder /= it->second.front();
    if (!fs::is_directory(folder)) return std::nullopt;
  }
  Resolved resolved;
  resolved.folder = folder;
  resolved.name = components.back();
  resolved.names_folder_only = names_folder_only;
  const Index& index = IndexOf(folder);
  auto it = index.find(AsciiUpperCase(resolved.name));
  if (it != index.end()) {
    resolved.found = true;
    resolved.ambiguous = it->second.size() > 1;
    if (!resolved.ambiguous) resolved.name = it->second.front();
  }
  return resolved;
}

bool DiskFileSystem::FileExists(const std::string& path) {
  const auto r = Resolve(path);
  if (!r || !r->found || r->names_folder_only) return false;
  // Names that differ only by case count as an existing file, whatever they are on disk;
  // FolderExists answers false in the same case.
  if (r->ambiguous) return true;
  std::error_code error;
  return fs::is_regular_file(r->Native(), error);
}

bool DiskFileSystem::FolderExists(const std::string& path) {
  const auto r = Resolve(path);
  if (!r || !r->found || r->ambiguous) return false;
  std::error_code error;
  return fs::is_directory(r->Native(), error);
}

Status DiskFileSystem::CreateFolder(const std::string& path) {
  const auto r = Resolve(path);
  const std::string context = "création de " + path;
  if (!r) return Failed(ErrorCode::kNotFound, context, "Le chemin d'accès spécifié est introuvable.");
  if (r->found) return Failed(ErrorCode::kAlreadyExists, context, "Impossible de créer un fichier déjà existant.");
  std::error_code error;
  // create_directory returns false without an error when the folder is already there, so that case
  // is given an error of its own.
  if (!fs::create_directory(r->Native(), error)) {
    return Failed(error ? error : std::make_error_code(std::errc::file_exists), context);
  }
  Added(r->folder, r->name);
  return Status::Ok();
}

// Creates the missing folders from the root down. For "C:\A\B" the partial path grows as "C:\",
// "C:\A\", "C:\A\B"; the root is skipped because Resolve finds no entry in it. Folders made before
// a failure stay.
Status DiskFileSystem::ForceFolders(const std::string& path) {
  std::string partial;
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto cut = rest.find('\\');
    partial.append(rest.substr(0, cut == std::string_view::npos ? rest.size() : cut + 1));
    rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    if (partial.ends_with(":\\") || partial.ends_with("\\\\") || partial == "\\") continue;
    if (FolderExists(partial)) continue;
    if (Status s = CreateFolder(partial); !s.ok()) return s;
  }
  return Status::Ok();
}

// Puts the source under the target's name, for CopyFile and MoveFile, which have already checked
// that the source exists and is not ambiguous. A move first tries a plain rename; a copy, or a
// move between file systems, writes a temporary file and renames it into place. An existing target
// file is replaced.
Status DiskFileSystem::PutInPlace(const Resolved& source, const Resolved& target,
                                  bool keep_source) {
  const std::string context = (keep_source ? "copie de " : "déplacement de ") +
                              source.Native().string();
  if (target.names_folder_only || target.ambiguous) {
    return Failed(target.ambiguous ? ErrorCode::kAmbiguous : ErrorCode::kInvalidName, context,
                  "Nom de fichier cible incorrect.");
  }
  std::error_code error;
  // Two hard links to one file are caught here too: rename() would succeed without doing anything,
  // and the index would lose a source still on disk.
  if (target.found && fs::equivalent(source.Native(), target.Native(), error)) {
    return Failed(ErrorCode::kAlreadyExists, context, "Le fichier ne peut pas être copié sur lui-même.");
  }
  if (target.found && fs::is_directory(target.Native())) {
    return Failed(ErrorCode::kAccessDenied, context, "Accès refusé.");
  }
  // The target keeps the name as asked; a case variant already there is replaced.
  const std::string& wanted = target.name;
  const fs::path final_path = target.folder / wanted;
  if (!keep_source) {
    fs::rename(source.Native(), final_path, error);
    if (!error) {
      Removed(source.folder, source.name);
      Added(target.folder, wanted);
      return Status::Ok();
    }
    if (error != std::errc::cross_device_link) return Failed(error, context);
    error.clear();
  }
  // Being in the target's folder keeps the last rename within one file system, where it replaces
  // the target in one step.
  const fs::path temporary = target.folder / (".classement-" + wanted + ".tmp");
  if (const std::error_code copy_error = CopySynced(source.Native(), temporary); copy_error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return Failed(copy_error, context);
  }
  fs::rename(temporary, final_path, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return Failed(error, context);
  }
  Added(target.folder, wanted);
  // The source goes last, once the whole copy has its final name, and leaves the index only if it
  // left the disk.
  if (!keep_source && fs::remove(source.Native(), error)) Removed(source.folder, source.name);
  return Status::Ok();
}

Status DiskFileSystem::CopyFile(const std::string& from, const std::string& to) {
  const auto source = Resolve(from);
  const auto target = Resolve(to);
  if (!source || !source->found || source->names_folder_only) {
    return Failed(ErrorCode::kNotFound, "copie de " + from, "Le fichier spécifié est introuvable.");
  }
  if (!target) return Failed(ErrorCode::kNotFound, "copie vers " + to, "Le chemin d'accès spécifié est introuvable.");
  if (source->ambiguous) return Failed(ErrorCode::kAmbiguous, "copie de " + from, "Nom ambigu.");
  return PutInPlace(*source, *target, /*keep_source=*/true);
}

Status DiskFileSystem::MoveFile(const std::string& from, const std::string& to) {
  const auto source = Resolve(from);
  auto target = Resolve(to);
  if (!source || !source->found || source->names_folder_only) {
    return Failed(ErrorCode::kNotFound, "déplacement de " + from, "Le fichier spécifié est introuvable.");
  }
  if (!target) return Failed(ErrorCode::kNotFound, "déplacement vers " + to, "Le chemin d'accès spécifié est introuvable.");
  if (source->ambiguous) return Failed(ErrorCode::kAmbiguous, "déplacement de " + from, "Nom ambigu.");
  // The target keeps the letter case of `to`: an entry already there under another case is
  // replaced after the letter is in place, so the letter is whole at every instant.
  std::optional<std::string> old_case;
  if (target->found && !target->ambiguous) {
    const std::string asked = ExtractFileName(to).back() == '.' && ExtractFileName(to).size() > 1
                                  ? ExtractFileName(to).substr(0, ExtractFileName(to).size() - 1)
                                  : ExtractFileName(to);
    // Moving another file onto "a.doc" under the name "A.doc" comes here: PutInPlace adds "A.doc"
    // while "a.doc" still exists, then the old name is removed from disk and index. If the source
    // is itself that entry the move is refused; RenameFile is what changes only the case.
    if (asked != target->name) {
      std::error_code error;
      if (fs::equivalent(source->Native(), target->Native(), error)) {
        return Failed(ErrorCode::kAlreadyExists, "déplacement de " + from, "Le fichier ne peut pas être copié sur lui-même.");
      }
      old_case = target->name;
      target->name = asked;
      target->found = false;
    }
  }
  Status moved = PutInPlace(*source, *target, /*keep_source=*/false);
  if (moved.ok() && old_case) {
    std::error_code error;
    if (fs::remove(target->folder / *old_case, error)) Removed(target->folder, *old_case);
  }
  return moved;
}

Status DiskFileSystem::DeleteFile(const std::string& path) {
  const auto r = Resolve(path);
  const std::string context = "suppression de " + path;
  if (!r || !r->found || r->names_folder_only) return Failed(ErrorCode::kNotFound, context, "Le fichier spécifié est introuvable.");
  if (r->ambiguous) return Failed(ErrorCode::kAmbiguous, context, "Nom ambigu.");
  std::error_code error;
  // fs::remove would also delete an empty folder, so anything but a regular file is refused first.
  if (!fs::is_regular_file(r->Native(), error)) return Failed(ErrorCode::kNotFound, context, "Le fichier spécifié est introuvable.");
  if (!fs::remove(r->Native(), error)) return Failed(error, context);
  Removed(r->folder, r->name);
  return Status::Ok();
}

Status DiskFileSystem::RenameFile(const std::string& path, const std::string& new_name) {
  const auto r = Resolve(path);
  const std::string context = "renommage de " + path;
  if (!r || !r->found || r->names_folder_only) return Failed(ErrorCode::kNotFound, context, "Le fichier spécifié est introuvable.");
  if (r->ambiguous) return Failed(ErrorCode::kAmbiguous, context, "Nom ambigu.");
  std::string wanted = new_name;
  if (wanted.size() > 1 && wanted.back() == '.' && wanted[wanted.size() - 2] != '.') wanted.pop_back();
  if (wanted.empty() || wanted.find_first_of("\\/:") != std::string::npos || wanted == "." || wanted == "..") {
    return Failed(ErrorCode::kInvalidName, context, "Nom de fichier incorrect.");
  }
  const Index& index = IndexOf(r->folder);
  if (auto it = index.find(AsciiUpperCase(wanted)); it != index.end()) {
    // Changing only the case, "a.doc" to "A.doc", finds the file itself under the key and is
    // allowed. Another holder is refused because the native rename would replace it silently.
    const bool only_itself = it->second.size() == 1 && it->second.front() == r->name;
    if (!only_itself) return Failed(ErrorCode::kAlreadyExists, context, "Impossible de créer un fichier déjà existant.");
  }
  std::error_code error;
  fs::rename(r->Native(), r->folder / wanted, error);
  if (error) return Failed(error, context);
  // Removed comes first: if the new name equals the old, the reverse order would leave the file
  // out of the index.
  Removed(r->folder, r->name);
  Added(r->folder, wanted);
  return Status::Ok();
}

// Compares the files, not their paths: two hard links count as the same file. A missing or
// ambiguous path gives false.
bool DiskFileSystem::SameFile(const std::string& a, const std::string& b) {
  const auto ra = Resolve(a);
  const auto rb = Resolve(b);
  if (!ra || !rb || !ra->found || !rb->found || ra->ambiguous || rb->ambiguous) return false;
  std::error_code error;
  return fs::equivalent(ra->Native(), rb->Native(), error) && !error;
}

std::optional<std::string> DiskFileSystem::NativePathOfFile(const std::string& path) {
  if (!FileExists(path)) return std::nullopt;
  const auto r = Resolve(path);
  // FileExists says true for an ambiguous name, which has no single native path to give.
  if (r->ambiguous) return std::nullopt;
  return r->Native().string();
}

std::optional<std::string> DiskFileSystem::NativePathOfFolder(const std::string& path) {
  if (!FolderExists(path)) return std::nullopt;
  return Resolve(path)->Native().string();
}

}  // namespace classement::testing
