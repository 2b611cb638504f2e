#include "reclassify/Undo.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/FileFacts.h"
#include "platform/WindowsPath.h"

namespace classement {
namespace {

const char* const kLabels[kUndoOutcomeCount] = {
    "remis à sa place",
    "déjà à sa place",
    "copie identique rétablie",
    "dossier supprimé",
    "dossier gardé",
    "refusé : modifié depuis le traitement",
    "refusé : place d'origine occupée",
    "introuvable",
    "échec",
    "à vérifier",
    "refusé : hors du dossier de la base",
};

// The facts of the file at a Windows path now; nullopt when no file bears it.
std::optional<FileFacts> FactsOf(FileSystem& files, const std::string& path) {
  const std::optional<std::string> native = files.NativePathOfFile(path);
  if (!native) return std::nullopt;
  int error = 0;
  return FileFactsAt(*native, error);
}

std::string FolderOf(const std::string& path) {
  const auto cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string NameOf(const std::string& path) {
  const auto cut = path.find_last_of('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Whether a journal's path lies below the database folder, without a "." or ".." level that could
// lead elsewhere.
bool InsideDatabase(const std::string& path, const std::string& database_folder) {
  if (path.size() <= database_folder.size() ||
      !SameTextAscii(std::string_view(path).substr(0, database_folder.size()), database_folder)) {
    return false;
  }
  std::string_view rest = std::string_view(path).substr(database_folder.size());
  while (!rest.empty()) {
    const auto cut = rest.find('\\');
    const std::string_view level = rest.substr(0, cut);
    if (level == "." || level == ".." || level.find('/') != std::string_view::npos) return false;
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return true;
}

std::string FactsText(const FileFacts& facts) {
  return std::to_string(facts.size) + " octets";
}

class Undoing {
 public:
  Undoing(FileSystem& files, const JournalContent& journal, UndoRecorder& recorder)
      : files_(files), journal_(journal), recorder_(recorder) {}

  UndoTotals Run() {
    const std::vector<JournalEntry>& entries = journal_.operations;
    // For a file removed because it held the letter's bytes: the operation that then moved or
    // renamed the letter, whose old place holds the letter once undone.
    std::vector<std::size_t> letter_of(entries.size(), entries.size());
    for (std::size_t i = entries.size(); i-- > 0;) {
      if (entries[i].operation != JournalOperation::kDelete && entries[i].operation != JournalOperation::kReplace) {
        continue;
      }
      removed_.insert({entries[i].row, entries[i].from});
      for (std::size_t j = i + 1; j < entries.size() && entries[j].row == entries[i].row; ++j) {
        if (entries[j].operation == JournalOperation::kMove || entries[j].operation == JournalOperation::kRename) {
          letter_of[i] = j;
          break;
        }
      }
    }
    for (std::size_t i = entries.size(); i-- > 0;) {
      const JournalEntry& entry = entries[i];
      switch (entry.operation) {
        case JournalOperation::kMove:
        case JournalOperation::kRename:
          PutBack(entry);
          break;
        case JournalOperation::kDelete:
        case JournalOperation::kReplace:
          RestoreCopy(entry, letter_of[i] < entries.size() ? &entries[letter_of[i]] : nullptr);
          break;
        case JournalOperation::kFolder:
          RemoveFolder(entry);
          break;
        case JournalOperation::kCopy:
        case JournalOperation::kRemoveFolder:
          break;  // a run makes neither; nothing of the letters to put back
      }
    }
    CheckUnfinishedRows();
    return totals_;
  }

 private:
  void Tell(const JournalEntry& entry, std::string from, std::string to, UndoOutcome outcome, std::string detail) {
    totals_.Add(outcome);
    recorder_.Step(UndoRecord{entry.row, entry.operation, std::move(from), std::move(to), outcome, std::move(detail)});
  }

  bool Inside(const std::string& path) const { return InsideDatabase(path, journal_.database_folder); }

  // A move or rename from A to B undone: B goes back to A.
  void PutBack(const JournalEntry& entry) {
    const std::string& old_place = entry.from;
    const std::string& new_place = entry.to;
    if (!Inside(old_place) || !Inside(new_place)) {
      Tell(entry, new_place, old_place, UndoOutcome::kOutside, {});
      return;
    }
    if (!entry.facts) {
      Tell(entry, new_place, old_place, UndoOutcome::kChanged,
           "le journal ne dit ni la taille ni la date du fichier : rien ne prouve que c'est le même");
      return;
    }
    // The letter at its old place already: the operation was never made, or was undone before.
    if (FactsOf(files_, old_place) == entry.facts) {
      // A move between two disks cut between its copy and the removal of its source leaves the
      // letter under both names: the one at the new place goes, its very bytes stay at the old.
      // (Not where the run removed a file of the same bytes: that one is back as a copy.)
      if (!removed_.contains({entry.row, new_place}) && FactsOf(files_, new_place) == entry.facts &&
          !files_.SameFile(old_place, new_place) &&
          files_.SameContent(new_place, old_place) == true) {
        const Status deleted = files_.DeleteFile(new_place);
        Tell(entry, new_place, old_place, deleted.ok() ? UndoOutcome::kPutBack : UndoOutcome::kFailed,
             deleted.ok() ? "copie en double à la nouvelle place supprimée" : deleted.description());
        return;
      }
      Tell(entry, old_place, {}, UndoOutcome::kAlreadyBack, {});
      return;
    }
    const std::optional<FileFacts> now = FactsOf(files_, new_place);
    if (!now) {
      Tell(entry, new_place, old_place, UndoOutcome::kMissing, "le fichier n'est plus à sa nouvelle place");
      return;
    }
    if (*now != *entry.facts) {
      Tell(entry, new_place, old_place, UndoOutcome::kChanged,
           "taille ou date différente : " + FactsText(*now) + " au lieu de " + FactsText(*entry.facts));
      return;
    }
    if (files_.FileExists(old_place) || files_.FolderExists(old_place)) {
      Tell(entry, new_place, old_place, UndoOutcome::kPlaceTaken, "un autre fichier porte ce nom");
      return;
    }
    const bool same_folder = SameTextAscii(FolderOf(old_place), FolderOf(new_place));
    const Status status = same_folder && entry.operation == JournalOperation::kRename
                              ? files_.RenameFile(new_place, NameOf(old_place))
                              : files_.MoveFileIfFree(new_place, old_place);
    if (status.ok()) {
      Tell(entry, new_place, old_place, UndoOutcome::kPutBack, {});
    } else if (status.code() == ErrorCode::kAlreadyExists) {
      Tell(entry, new_place, old_place, UndoOutcome::kPlaceTaken, status.description());
    } else {
      Tell(entry, new_place, old_place, UndoOutcome::kFailed, status.description());
    }
  }

  // A file removed because it held the letter's bytes: a copy of the letter takes its place.
  void RestoreCopy(const JournalEntry& entry, const JournalEntry* letter_move) {
    const std::string& place = entry.from;
    if (letter_move == nullptr || !entry.facts) {
      Tell(entry, {}, place, UndoOutcome::kMissing, "le journal ne dit pas quel courrier avait les mêmes octets");
      return;
    }
    const std::string& letter = letter_move->from;
    if (!Inside(place) || !Inside(letter)) {
      Tell(entry, letter, place, UndoOutcome::kOutside, {});
      return;
    }
    if (files_.FileExists(place)) {
      if (files_.SameContent(place, letter) == true) {
        Tell(entry, place, {}, UndoOutcome::kAlreadyBack, {});
      } else {
        Tell(entry, letter, place, UndoOutcome::kPlaceTaken, "un autre fichier porte ce nom");
      }
      return;
    }
    const std::optional<FileFacts> source = FactsOf(files_, letter);
    if (!source || source->size != entry.facts->size) {
      Tell(entry, letter, place, UndoOutcome::kMissing, "le courrier de la même ligne n'est pas revenu à sa place");
      return;
    }
    const Status copied = files_.CopyFile(letter, place);
    if (copied.ok()) {
      Tell(entry, letter, place, UndoOutcome::kCopyRestored, {});
    } else {
      Tell(entry, letter, place, UndoOutcome::kFailed, copied.description());
    }
  }

  void RemoveFolder(const JournalEntry& entry) {
    const std::string& folder = entry.to;
    if (!Inside(folder)) {
      Tell(entry, folder, {}, UndoOutcome::kOutside, {});
      return;
    }
    if (!files_.FolderExists(folder)) {
      Tell(entry, folder, {}, UndoOutcome::kAlreadyBack, {});
      return;
    }
    const Status removed = files_.RemoveEmptyFolder(folder);
    if (removed.ok()) {
      Tell(entry, folder, {}, UndoOutcome::kFolderRemoved, {});
    } else {
      Tell(entry, folder, {}, UndoOutcome::kFolderKept, removed.description());
    }
  }

  // Rows the journal announced from its last operation line on, when it stops short: their letter
  // may have moved without a line saying so. Looked at once the rest is undone, so that a letter
  // the journal did tell of is back at its old place.
  void CheckUnfinishedRows() {
    if (journal_.ended) return;
    long long last_noted = 0;
    for (const JournalEntry& entry : journal_.operations) last_noted = std::max(last_noted, entry.row);
    for (const JournalIntention& intention : journal_.intentions) {
      if (intention.row < last_noted) continue;
      // The last noted row may have gone further than its lines say.
      if (!Inside(intention.target) || !files_.FileExists(intention.target)) continue;
      const JournalEntry entry{JournalOperation::kMove, intention.row, {}, intention.target, std::nullopt};
      Tell(entry, intention.target, {}, UndoOutcome::kToCheck,
           "le journal s'arrête avant de dire ce que le traitement a fait de ce courrier : il reste où il est");
    }
  }

  FileSystem& files_;
  const JournalContent& journal_;
  UndoRecorder& recorder_;
  UndoTotals totals_;
  std::set<std::pair<long long, std::string>> removed_;  // (row, path) of the files the run removed
};

}  // namespace

const char* UndoOutcomeLabel(UndoOutcome outcome) { return kLabels[static_cast<std::size_t>(outcome)]; }

bool IsUndoProblem(UndoOutcome outcome) {
  switch (outcome) {
    case UndoOutcome::kPutBack:
    case UndoOutcome::kAlreadyBack:
    case UndoOutcome::kCopyRestored:
    case UndoOutcome::kFolderRemoved:
    case UndoOutcome::kFolderKept:
      return false;
    default:
      return true;
  }
}

long long UndoTotals::Problems() const {
  long long problems = 0;
  for (std::size_t i = 0; i < kUndoOutcomeCount; ++i) {
    if (IsUndoProblem(static_cast<UndoOutcome>(i))) problems += counts[i];
  }
  return problems;
}

UndoTotals UndoRun(FileSystem& files, const JournalContent& journal, UndoRecorder& recorder) {
  return Undoing(files, journal, recorder).Run();
}

}  // namespace classement
