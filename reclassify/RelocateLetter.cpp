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
// Older copies in the patient folder are removed first (the letters folder's file stays safe
// meanwhile); then one move puts the letter in place.
void PlaceFromLettersFolder(FileSystem& files, Dialogs& dialogs, const Letter& letter,
                            const std::string& candidate) {
  const std::string source = letter.letters_folder + candidate;
  const std::string stale = letter.patient_folder + candidate;
  const std::string target = letter.patient_folder + letter.stored_name;
  const bool same_name = SameTextAscii(candidate, letter.stored_name);

  const bool target_exists = files.FileExists(target);
  // The patient folder already reaches this very file under the stored name (a link, or a patient
  // folder that leads back into the letters folder): deleting either name could lose the letter,
  // and moving it onto itself means nothing. It is left as it is.
  if (target_exists && files.SameFile(source, target)) return;

  if (!same_name && files.FileExists(stale) && !files.SameFile(stale, source)) {
    (void)files.DeleteFile(stale);
  }
  if (target_exists) (void)files.DeleteFile(target);

  // One move where a copy and a delete were: the same end, and the letter is whole under its old
  // name or its new one at every instant. A successful move leaves nothing under the source, so
  // the letters folder no longer holds the letter once the patient folder does.
  const Status moved = files.MoveFile(source, target);
  if (!moved.ok()) {
    dialogs.ShowMessage(MessageKind::kError,
                        CopyMessage(candidate, letter.patient_id, moved.description()));
  }
}

// The candidate lies only in the patient folder: it takes the stored name there.
void RenameInPatientFolder(FileSystem& files, const Letter& letter, const std::string& candidate) {
  if (SameTextAscii(candidate, letter.stored_name)) return;  // in place already
  const std::string current = letter.patient_folder + candidate;
  const std::string target = letter.patient_folder + letter.stored_name;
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

  const std::string letters_folder = database_folder + "Letters\\";
  const std::string patient_folder = letters_folder + patient_id + "\\";
  const Letter letter{letters_folder, patient_folder, patient_id, stored_name};

  for (const std::string& candidate : LetterCandidates(stored_name)) {
    // The step-5 candidate of a name without a dot is empty and designates no file; a derived
    // name made only of dots and blanks designates none we may touch either.
    if (!IsSafeFileName(candidate)) continue;
    if (files.FileExists(letters_folder + candidate)) {
      PlaceFromLettersFolder(files, dialogs, letter, candidate);
      return;
    }
    if (files.FileExists(patient_folder + candidate)) {
      RenameInPatientFolder(files, letter, candidate);
      return;
    }
  }
}

}  // namespace classement
