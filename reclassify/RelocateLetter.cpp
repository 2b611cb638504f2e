#include "platform/WindowsPath.h"
#include "reclassify/LetterCandidates.h"
#include "reclassify/Messages.h"
#include "reclassify/Reclassification.h"
#include "reclassify/SafeName.h"

namespace classement {
namespace {

struct Letter {
  const std::string& letters_folder;  // ends in "\"
  const std::string& patient_folder;  // ends in "\"
  const std::string& patient_id;
  const std::string& stored_name;
};

// The candidate lies in the letters folder: it goes into the patient folder under the stored name.
// An older copy under the candidate's name in the patient folder is removed first (the letters
// folder's file stays safe meanwhile); then one move puts the letter in place, replacing an older
// copy under the stored name in one step and giving the result the stored name's letter case.
// That is the end a copy, a delete of the older copies and a delete of the source would reach,
// but the letter is whole under its old name or its new one at every instant, and a successful
// move leaves nothing under the source.
void PlaceFromLettersFolder(FileSystem& files, Dialogs& dialogs, const Letter& letter,
                            const std::string& candidate) {
  const std::string source = Concat({letter.letters_folder, candidate});
  const std::string target = Concat({letter.patient_folder, letter.stored_name});

  if (!SameTextAscii(candidate, letter.stored_name)) {
    const std::string stale = Concat({letter.patient_folder, candidate});
    if (files.FileExists(stale) && !files.SameFile(stale, source)) (void)files.DeleteFile(stale);
  }

  // A move never puts a file onto itself: it refuses, changing nothing, when the target is the
  // same file under another name (a link, or a patient folder that leads back into the letters
  // folder). Then the patient folder already reaches the letter under the stored name, and it is
  // left as it is, silently.
  const Status moved = files.MoveFile(source, target);
  if (moved.ok()) return;
  if (moved.code() == ErrorCode::kAlreadyExists && files.SameFile(source, target)) return;
  // As when the older copies are deleted before a copy that then fails: the older copy under the
  // stored name goes too, and the letter waits in the letters folder for a later run.
  if (files.FileExists(target) && !files.SameFile(target, source)) (void)files.DeleteFile(target);
  dialogs.ShowMessage(MessageKind::kError,
                      CopyMessage(candidate, letter.patient_id, moved.description()));
}

// The candidate lies only in the patient folder: it takes the stored name there.
void RenameInPatientFolder(FileSystem& files, const Letter& letter, const std::string& candidate) {
  if (SameTextAscii(candidate, letter.stored_name)) return;  // in place already
  const std::string current = Concat({letter.patient_folder, candidate});
  const std::string target = Concat({letter.patient_folder, letter.stored_name});
  if (files.FileExists(target)) {
    // Two names of one file: removing the stored name could remove the letter itself.
    if (files.SameFile(target, current)) return;
    (void)files.DeleteFile(target);
  }
  (void)files.RenameFile(current, letter.stored_name);
}

}  // namespace

void RelocateLetter(FileSystem& files, Dialogs& dialogs, const std::string& database_folder,
                    const std::string& patient_id, const std::string& stored_name) {
  // Database content never chooses where files go: an empty patient id would make the patient
  // folder the letters folder itself, and a separator, "..", a drive or a device name would lead
  // elsewhere. Such a row is left untouched, like a row whose letter is missing.
  if (!IsSafeFolderName(patient_id) || !IsSafeFileName(stored_name)) return;

  const std::string letters_folder = Concat({database_folder, "Letters\\"});
  const std::string patient_folder = Concat({letters_folder, patient_id, "\\"});
  const Letter letter{letters_folder, patient_folder, patient_id, stored_name};

  // True when the candidate was found (and dealt with).
  const auto found = [&](const std::string& candidate) {
    if (files.FileExists(Concat({letters_folder, candidate}))) {
      PlaceFromLettersFolder(files, dialogs, letter, candidate);
      return true;
    }
    if (files.FileExists(Concat({patient_folder, candidate}))) {
      RenameInPatientFolder(files, letter, candidate);
      return true;
    }
    return false;
  };
  // The candidates start with the stored name itself, under which most letters are found: the
  // derived names are only made when it is not.
  if (found(stored_name)) return;
  const std::vector<std::string> candidates = LetterCandidates(stored_name);
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    // The step-5 candidate of a name without a dot is empty and designates no file; a derived
    // name made only of dots and blanks designates none we may touch either.
    if (IsSafeFileName(candidates[i]) && found(candidates[i])) return;
  }
}

}  // namespace classement
