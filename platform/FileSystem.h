// The file system as the utility sees it: Windows paths with Windows rules.
//
// Every path is a Windows path ("C:\Quorvane\Base\Letters\12\a.doc", "\\srv\share\x"); a bare name
// is looked up in the working folder. The rules of a Windows file system hold whatever the disk
// underneath does:
//   - each path component is matched without regard to letter case;
//   - "\" is the separator and a doubled "\" counts as one;
//   - a name ending in a single "." designates the name without the dot ("report." is "report");
//   - a path ending in "\" designates no file; a folder never counts as a file;
//   - two entries of one folder whose names differ only by case are an ambiguity: FileExists
//     answers true and every operation on that name fails with ErrorCode::kAmbiguous.
// The temporary files that copies go through bear names that no Windows path can name ("~classement-
// XXXXXX.tmp:" on Linux, where ':' cannot be in a Windows name) or carry a mark that only they bear
// (FILE_ATTRIBUTE_TEMPORARY given at their creation, on Windows): the sweep of leftovers of a dead
// writer removes nothing else, so a letter named like a temporary file is never taken for one.
// No operation throws; each reports through its result.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/FileFacts.h"
#include "platform/Status.h"

namespace classement {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // True when a file (not a folder) bears that path. Not found, a folder, or an unreachable path:
  // false.
  virtual bool FileExists(const std::string& path) = 0;

  // True when a folder bears that path.
  virtual bool FolderExists(const std::string& path) = 0;

  // Creates one folder level; the parent must exist. Fails with kAlreadyExists when the name is
  // taken (by a file or a folder), kNotFound when the parent is missing.
  virtual Status CreateFolder(const std::string& path) = 0;

  // Creates the folder and every missing parent. Success when it already exists as a folder.
  virtual Status ForceFolders(const std::string& path) = 0;

  // Copies a file, replacing the target when it exists. The target never holds a half-written copy
  // under its name: the data goes to a temporary name in the target folder, reaches the disk, then
  // is renamed into place. Fails with kNotFound when the source is missing; copying a file onto
  // itself (the same file under two names) fails with kAlreadyExists and changes nothing.
  virtual Status CopyFile(const std::string& from, const std::string& to) = 0;

  // Moves a file to another folder of the same letters tree, replacing the target when it exists.
  // At every instant the complete file is under `from`, under `to`, or both: a rename when both lie
  // on one file system; otherwise a copy as CopyFile does, synced, then the source deleted. The
  // target keeps the exact letter case of `to`. Same failures as CopyFile, and:
  //   - a source that is a symbolic link (a reparse point on Windows) is never followed: a rename
  //     moves the link itself; where only a copy could move it, nothing changes and the move fails
  //     (kOther, saying that the letter is a link);
  //   - a copied source is removed only while it is still the file that was copied (same identity,
  //     size and modification time); one that changed during the copy is copied again a few times,
  //     then left in place beside its last complete copy, and the move fails (kOther, saying so);
  //   - a failed move leaves no temporary file behind and never removes a file it did not write.
  virtual Status MoveFile(const std::string& from, const std::string& to) = 0;

  // The same move, refused with kAlreadyExists, changing nothing, when a file already bears the
  // target's name (whatever its letter case), so that the caller may first decide what becomes of
  // it. A back end may answer from what it learns on the way to the move itself.
  virtual Status MoveFileIfFree(const std::string& from, const std::string& to) {
    if (FileExists(to)) {
      return Status::Failure(ErrorCode::kAlreadyExists, "déplacement de " + from + " vers " + to,
                             "Un fichier porte déjà ce nom.");
    }
    return MoveFile(from, to);
  }

  // Deletes a file. kNotFound when no file bears that path (a folder is not deleted).
  virtual Status DeleteFile(const std::string& path) = 0;

  // Renames a file within its folder; `new_name` is a bare name. Fails with kAlreadyExists when
  // the new name is taken by another entry, whatever its letter case; renaming to a name that
  // differs only by case changes the case.
  virtual Status RenameFile(const std::string& path, const std::string& new_name) = 0;

  // Removes a folder that holds nothing. kNotFound when no folder bears that path (a file is not
  // removed); kOther when it is not empty, and then nothing changes. A link to a folder is neither
  // followed nor removed.
  virtual Status RemoveEmptyFolder(const std::string& path) = 0;

  // True when both paths name one existing file (the same file under two names).
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;

  // True when both paths name existing files holding the same bytes (one file under two names
  // included), false when their bytes differ; nullopt when either is missing or cannot be read.
  // A caller that must not destroy a letter deletes a file in favour of another only on true.
  // This fallback cannot tell and says so.
  virtual std::optional<bool> SameContent(const std::string& /*a*/, const std::string& /*b*/) {
    return std::nullopt;
  }

  // The bytes of a whole file of the utility's own (the engine's configuration); nullopt when no
  // file bears that path or it cannot be read. This fallback reads it through NativePathOfFile.
  virtual std::optional<std::string> ReadWholeFile(const std::string& path);

  // Replaces (or creates) a whole file of the utility's own so that readers see the old or the new
  // bytes, never a mixture (see ReplaceFileAtomically in Platform.h); the missing folders of its
  // path are made first. This fallback writes through NativePathOfFile, ForceFolders and
  // NativePathOfFolder. Never used for a letter.
  virtual Status ReplaceWholeFile(const std::string& path, const std::string& bytes);

  // The native path of an existing file, for code that must open the file itself (the database
  // engine reading tables); nullopt when no file bears that path or it is ambiguous.
  virtual std::optional<std::string> NativePathOfFile(const std::string& path) = 0;

  // The size and last write time of an existing file, as a journal notes them before an operation
  // on it; nullopt when no file bears that path, it is ambiguous, or they cannot be read. A file
  // system that keeps its folders' listings may answer from them (this one asks the disk).
  virtual std::optional<FileFacts> FactsOfFile(const std::string& path);

  // The native path of an existing folder; nullopt when not found or ambiguous.
  virtual std::optional<std::string> NativePathOfFolder(const std::string& path) = 0;

  // The reverse: the Windows path of a native path (a file chosen in a native file dialog);
  // nullopt when the native path lies outside the emulated machine or this file system cannot
  // tell.
  virtual std::optional<std::string> WindowsPathOfNative(const std::string& /*native_path*/) {
    return std::nullopt;
  }
};

}  // namespace classement
