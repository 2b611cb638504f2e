#include <ctime>
#include <string>

#include "platform/WindowsPath.h"
#include "platform/text/PathParser.h"
#include "reclassify/LetterCandidates.h"
#include "reclassify/Messages.h"
#include "reclassify/Reclassification.h"
#include "reclassify/RunRecord.h"
#include "reclassify/SafeName.h"

namespace classement {
namespace {

constexpr const char* kNotSetAsideText =
    "Un autre fichier porte déjà ce nom dans le dossier du patient et n'a pas pu être mis de côté : ";

struct Letter {
  const std::string& letters_folder;  // ends in "\"
  const std::string& patient_folder;  // ends in "\"
  const std::string& patient_id;
  const std::string& stored_name;
  const std::string& aside_folder;    // ends in "\"
  LetterResult& result;               // what became of the letter, filled on the way
};

void AddDetail(LetterResult& result, const std::string& text) {
  if (!result.detail.empty()) result.detail += " ; ";
  result.detail += text;
}

// The letter stays where it was found, and why (the message shown when there was one).
void Leave(LetterResult& result, LetterOutcome outcome, const std::string& why) {
  result.outcome = outcome;
  AddDetail(result, why);
}

// "report (2).doc" for the second file named "report.doc"; the mark goes before the first dot, as
// the letter's own name is read.
std::string NumberedName(const std::string& name, int number) {
  const std::string mark = " (" + std::to_string(number) + ")";
  const auto dot = name.find('.');
  if (dot == std::string::npos || dot == 0) return name + mark;
  return name.substr(0, dot) + mark + name.substr(dot);
}

// Moves the file `name` of the patient folder into the run's set-aside folder, under its own name
// or, when that is taken there, a numbered one. The headless transcript names the move.
Status SetAside(FileSystem& files, Dialogs& dialogs, const Letter& letter, const std::string& name) {
  const std::string from = Concat({letter.patient_folder, name});
  const std::string folder = Concat({letter.aside_folder, letter.patient_id, "\\"});
  if (Status made = files.ForceFolders(folder); !made.ok()) return made;
  const std::string plain(platform_text::WithoutTrailingDot(name));
  for (int number = 1; number < 1000; ++number) {
    const std::string to = Concat({folder, number == 1 ? plain : NumberedName(plain, number)});
    if (files.FileExists(to) || files.FolderExists(to)) continue;
    Status moved = files.MoveFile(from, to);
    if (moved.ok()) {
      dialogs.NoteSetAside(from, to);
      AddDetail(letter.result, "autre fichier mis de côté : " + to);
    }
    return moved;
  }
  return Status::Failure(ErrorCode::kAlreadyExists, "mise de côté de " + from,
                         "Trop de fichiers de ce nom ont déjà été mis de côté.");
}

// Makes way for the letter at `letter_path` by removing the file `name` of the patient folder: it
// is deleted when it holds the letter's very bytes (nothing is lost), otherwise set aside. Ok when
// the file no longer bears its name.
Status MakeWay(FileSystem& files, Dialogs& dialogs, const Letter& letter, const std::string& name,
               const std::string& letter_path) {
  const std::string path = Concat({letter.patient_folder, name});
  if (files.SameContent(path, letter_path) == true) {
    Status deleted = files.DeleteFile(path);
    if (deleted.ok()) AddDetail(letter.result, "copie identique supprimée : " + path);
    return deleted;
  }
  return SetAside(files, dialogs, letter, name);
}

// The candidate lies in the letters folder: it goes into the patient folder under the stored name.
// An older file under the candidate's name in the patient folder makes way first (the letters
// folder's file stays safe meanwhile); then one move puts the letter in place, replacing a file
// under the stored name only when that file holds the same bytes (any other is set aside first),
// and giving the result the stored name's letter case. The letter is whole under its old name or
// its new one at every instant, and a successful move leaves nothing under the source.
void PlaceFromLettersFolder(FileSystem& files, Dialogs& dialogs, const Letter& letter,
                            const std::string& candidate) {
  LetterResult& result = letter.result;
  result.found_folder = letter.letters_folder;
  result.found_name = candidate;
  const auto fail = [&](LetterOutcome outcome, const std::string& description) {
    const std::string message = CopyMessage(candidate, letter.patient_id, description);
    dialogs.ShowMessage(MessageKind::kError, message);
    Leave(result, outcome, message);
  };
  const std::string source = Concat({letter.letters_folder, candidate});
  const std::string target = Concat({letter.patient_folder, letter.stored_name});

  if (!SameTextAscii(candidate, letter.stored_name)) {
    const std::string stale = Concat({letter.patient_folder, candidate});
    // Whether it went or not, the move below goes to another name: it destroys nothing.
    if (files.FileExists(stale) && !files.SameFile(stale, source)) {
      (void)MakeWay(files, dialogs, letter, candidate, source);
    }
  }

  // A move never puts a file onto itself: it refuses, changing nothing, when the target is the
  // same file under another name (a link, or a patient folder that leads back into the letters
  // folder). Then the patient folder already reaches the letter under the stored name, and it is
  // left as it is, silently.
  // Most letters find their name free: the move tells, and only a name taken asks for more.
  result.outcome = LetterOutcome::kMoved;
  Status moved = files.MoveFileIfFree(source, target);
  if (moved.ok()) return;
  if (moved.code() == ErrorCode::kAlreadyExists && files.FileExists(target)) {
    if (!files.SameFile(target, source)) {
      if (files.SameContent(target, source) == true) {
        AddDetail(result, "copie identique remplacée : " + target);
      } else if (Status aside = SetAside(files, dialogs, letter, letter.stored_name); !aside.ok()) {
        // The move would destroy the other file: the letter waits in the letters folder.
        fail(LetterOutcome::kKept, kNotSetAsideText + aside.description());
        return;
      }
    }
    moved = files.MoveFile(source, target);
    if (moved.ok()) return;
  }
  if (moved.code() == ErrorCode::kAlreadyExists && files.SameFile(source, target)) {
    Leave(result, LetterOutcome::kInPlace, "le dossier du patient atteint déjà ce fichier sous le nom enregistré");
    return;
  }
  // Another run placed the letter meanwhile: the source is gone and the target holds it.
  if (!files.FileExists(source) && files.FileExists(target)) {
    Leave(result, LetterOutcome::kInPlace, "placé entre-temps par un autre traitement");
    return;
  }
  // Whatever lies under the stored name now was not written by this move (a failed move removes
  // its own temporary file): it stays, and the letter waits in the letters folder.
  fail(LetterOutcome::kFailed, moved.description());
}

// The candidate lies only in the patient folder: it takes the stored name there. A file under the
// stored name makes way first; when it cannot, the letter keeps the candidate's name.
void RenameInPatientFolder(FileSystem& files, Dialogs& dialogs, const Letter& letter,
                           const std::string& candidate) {
  LetterResult& result = letter.result;
  result.found_folder = letter.patient_folder;
  result.found_name = candidate;
  if (SameTextAscii(candidate, letter.stored_name)) {  // in place already
    result.outcome = LetterOutcome::kInPlace;
    return;
  }
  const std::string current = Concat({letter.patient_folder, candidate});
  const std::string target = Concat({letter.patient_folder, letter.stored_name});
  if (files.FileExists(target)) {
    // Two names of one file: removing the stored name could remove the letter itself.
    if (files.SameFile(target, current)) {
      Leave(result, LetterOutcome::kInPlace, "le nom enregistré désigne déjà ce fichier");
      return;
    }
    if (Status way = MakeWay(files, dialogs, letter, letter.stored_name, current); !way.ok()) {
      Leave(result, LetterOutcome::kKept, kNotSetAsideText + way.description());
      return;
    }
  }
  // A rename that fails shows nothing, and the letter keeps its older name.
  if (Status renamed = files.RenameFile(current, letter.stored_name); !renamed.ok()) {
    Leave(result, LetterOutcome::kFailed, renamed.description());
    return;
  }
  result.outcome = LetterOutcome::kRenamed;
}

}  // namespace

std::string SetAsideFolder(const std::string& database_folder, std::time_t start) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &start);
#else
  localtime_r(&start, &local);
#endif
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %Hh%M", &local);
  return Concat({database_folder, kSetAsideFolderName, "\\", stamp, "\\"});
}

LetterResult RelocateLetter(FileSystem& files, Dialogs& dialogs, const std::string& database_folder,
                            const std::string& patient_id, const std::string& stored_name,
                            const std::string& aside_folder) {
  LetterResult result;
  // Database content never chooses where files go: an empty patient id would make the patient
  // folder the letters folder itself, and a separator, "..", a drive or a device name would lead
  // elsewhere. Such a row is left untouched, like a row whose letter is missing.
  if (const char* why = UnsafeFolderNameReason(patient_id)) {
    Leave(result, LetterOutcome::kUnsafePatientId, std::string("identifiant de patient refusé : ") + why);
    return result;
  }
  if (const char* why = UnsafeFileNameReason(stored_name)) {
    Leave(result, LetterOutcome::kUnsafeFileName, std::string("nom de fichier refusé : ") + why);
    return result;
  }

  const std::string letters_folder = Concat({database_folder, "Letters\\"});
  const std::string patient_folder = Concat({letters_folder, patient_id, "\\"});
  const Letter letter{letters_folder, patient_folder, patient_id, stored_name, aside_folder, result};

  // True when the candidate was found (and dealt with).
  const auto found = [&](const std::string& candidate) {
    if (files.FileExists(Concat({letters_folder, candidate}))) {
      PlaceFromLettersFolder(files, dialogs, letter, candidate);
      return true;
    }
    if (files.FileExists(Concat({patient_folder, candidate}))) {
      RenameInPatientFolder(files, dialogs, letter, candidate);
      return true;
    }
    return false;
  };
  // The candidates start with the stored name itself, under which most letters are found: the
  // derived names are only made when it is not.
  if (found(stored_name)) return result;
  const std::vector<std::string> candidates = LetterCandidates(stored_name);
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    // The step-5 candidate of a name without a dot is empty and designates no file; a derived
    // name made only of dots and blanks designates none we may touch either.
    if (IsSafeFileName(candidates[i]) && found(candidates[i])) return result;
  }
  result.outcome = LetterOutcome::kNotFound;
  return result;
}

LetterResult RelocateLetter(FileSystem& files, Dialogs& dialogs, const std::string& database_folder,
                            const std::string& patient_id, const std::string& stored_name) {
  return RelocateLetter(files, dialogs, database_folder, patient_id, stored_name,
                 SetAsideFolder(database_folder, std::time(nullptr)));
}

}  // namespace classement
