/*
 * Builds the text lines of a run's journal in one string and hands them to an append-only file,
 * and wraps a file system so that each change of the disk is noted before it is made. The run
 * calls Begin once, then for each batch Intend per row and one Commit, then SetRow before a row's
 * operations, and End last. Intentions and operations share the buffer, so a Commit also carries
 * the operation lines still waiting from the batch before. Once the file is missing or lost, the
 * same calls go on and write nothing.
 */
#include "reclassify/RunJournal.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/WindowsPath.h"
#include "reclassify/RunReport.h"

namespace classement {
namespace {

constexpr char kLineEnd[] = "\r\n";
// Only Operation checks this limit; the intentions of a batch may grow past it until Commit.
constexpr std::size_t kHandOverBytes = 64 * 1024;

std::string FactsFields(const std::optional<FileFacts>& facts) {
  // Two empty fields, size and time, so the line keeps its number of fields.
  if (!facts) return ";";
  return std::to_string(facts->size) + ";" + UtcTimeText(facts->modified_ns);
}

// The folder part of a Windows path, "\" included.
std::string FolderOf(const std::string& path) {
  const auto cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

// The calendar date and time computed here, not by the C library: Windows' gmtime_s refuses the
// times before 1970, which a file may bear.
std::string UtcTimeText(std::int64_t ns_since_1970) {
  // Division truncates toward zero, so negative times are borrowed down to a fraction and a second
  // of day that are not negative. For -1 ns: seconds 0 and fraction -1 become -1 and 999999999,
  // then day -1 and second 86399, which gives 1969-12-31T23:59:59.999999999Z.
  std::int64_t seconds = ns_since_1970 / 1000000000;
  std::int64_t fraction = ns_since_1970 % 1000000000;
  if (fraction < 0) {
    fraction += 1000000000;
    --seconds;
  }
  std::int64_t days = seconds / 86400;
  std::int64_t second_of_day = seconds % 86400;
  if (second_of_day < 0) {
    second_of_day += 86400;
    --days;
  }
  // Days since 1970-01-01 to a proleptic Gregorian date (the era-based method: 400-year eras
  // beginning on 1 March).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t day_of_era = z - era * 146097;
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months count from March (0) to February (11), which puts the leap day at the end of the year.
  // 1970-01-01 has day_of_year 306, so month_from_march 10, day 1, month 1; January and February
  // then add one to the year, 1969 to 1970.
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const std::int64_t day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
  const std::int64_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  char text[80];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%09lldZ", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day),
                static_cast<long long>(second_of_day / 3600), static_cast<long long>(second_of_day / 60 % 60),
                static_cast<long long>(second_of_day % 60), static_cast<long long>(fraction));
  return text;
}

RunJournal::RunJournal(std::unique_ptr<AppendFile> file, std::string path, Dialogs& dialogs, std::time_t start)
    : file_(std::move(file)), path_(std::move(path)), dialogs_(dialogs), start_(start) {}

void RunJournal::Begin(const std::string& database_folder) {
  // The hex escape ends at the "J" because that is no hex digit; a first word starting with A to F
  // would be swallowed into it.
  pending_ += "\xEF\xBB\xBFJournal;1;" + CsvField(database_folder) + ";" +
              UtcTimeText(static_cast<std::int64_t>(start_) * 1000000000) + kLineEnd;
  Write(true);
}

void RunJournal::Intend(long long row, const std::string& patient_id, const std::string& stored_name,
                        const std::string& target) {
  if (!file_) return;
  pending_ += "intention;" + std::to_string(row) + ";" + CsvField(patient_id) + ";" + CsvField(stored_name) + ";" +
              CsvField(target) + kLineEnd;
}

void RunJournal::Commit() { Write(true); }

void RunJournal::Operation(std::string_view kind, const std::string& from, const std::string& to,
                           const std::optional<FileFacts>& facts) {
  if (!file_) return;
  pending_.append(kind);
  // The row number is the one last given to SetRow, so that call must come before the row's first
  // operation.
  pending_ += ";" + std::to_string(row_) + ";" + CsvField(from) + ";" + CsvField(to) + ";" + FactsFields(facts) +
              kLineEnd;
  // Handed to the system with the next batch (or sooner when much waits): the intentions already
  // on the disk name the letter, and one system call a letter would cost the run more than the rest
  // of the journal.
  if (pending_.size() >= kHandOverBytes) Write(false);
}

void RunJournal::End(long long rows, bool complete) {
  if (!file_) return;
  // When a run is cut short inside row 5, `rows` is 4, though operation lines may already bear row
  // 5.
  pending_ += "fin;" + std::to_string(rows) + (complete ? ";terminé" : ";interrompu") + kLineEnd;
  Write(true);
}

void RunJournal::Write(bool sync) {
  if (!file_) {
    pending_.clear();
    return;
  }
  if (const int error = HandOver(*file_, pending_, sync); error != 0) {
    // Dropping the file makes Writing() false and later calls return early, which is why the
    // problem is told only once.
    file_.reset();
    dialogs_.NoteReportProblem("Le journal du traitement « " + path_ + " » ne peut plus être écrit : " +
                               DescribeSystemError(error) + " Le traitement continue sans journal.");
  }
}

void JournalingFileSystem::Note(std::string_view kind, const std::string& from, const std::string& to) {
  if (!journal_.Writing()) return;
  // The facts must be read before the operation, since a move or deletion leaves nothing at
  // `from`. The line is made before the result is known, so an operation that fails has its line
  // too.
  journal_.Operation(kind, from, to, from.empty() ? std::nullopt : files_.FactsOfFile(from));
}

Status JournalingFileSystem::CreateFolder(const std::string& path) {
  Note("dossier", {}, path);
  return files_.CreateFolder(path);
}

Status JournalingFileSystem::ForceFolders(const std::string& path) {
  // Each level that is missing is noted, the highest first: an undo removes exactly these.
  if (journal_.Writing()) {
    // Climbs from the full path to the first folder that exists. With only "C:\A" present,
    // "C:\A\B\C" collects "C:\A\B\C" then "C:\A\B", and they are noted in reverse. Trailing
    // backslashes go first, or the same folder would be collected twice.
    std::vector<std::string> missing;
    std::string level = path;
    while (level.ends_with('\\')) level.pop_back();
    while (!level.empty() && !files_.FolderExists(level)) {
      missing.push_back(level);
      const auto cut = level.find_last_of('\\');
      if (cut == std::string::npos) break;
      level.resize(cut);
    }
    for (auto made = missing.rbegin(); made != missing.rend(); ++made) Note("dossier", {}, *made);
  }
  return files_.ForceFolders(path);
}

Status JournalingFileSystem::CopyFile(const std::string& from, const std::string& to) {
  Note("copie", from, to);
  return files_.CopyFile(from, to);
}

Status JournalingFileSystem::MoveFile(const std::string& from, const std::string& to) {
  // The file the move replaces (one holding the same bytes) is noted first, so that an undo can
  // put a copy back.
  if (journal_.Writing() && files_.FileExists(to)) Note("remplacement", to, {});
  Note("déplacement", from, to);
  return files_.MoveFile(from, to);
}

Status JournalingFileSystem::MoveFileIfFree(const std::string& from, const std::string& to) {
  Note("déplacement", from, to);
  return files_.MoveFileIfFree(from, to);
}

Status JournalingFileSystem::DeleteFile(const std::string& path) {
  Note("suppression", path, {});
  return files_.DeleteFile(path);
}

Status JournalingFileSystem::RemoveEmptyFolder(const std::string& path) {
  Note("suppression de dossier", path, {});
  return files_.RemoveEmptyFolder(path);
}

Status JournalingFileSystem::RenameFile(const std::string& path, const std::string& new_name) {
  // RenameFile takes a bare name, but the journal needs the whole new path: "C:\A\x.doc" renamed
  // to "y.doc" is noted as "C:\A\y.doc".
  Note("renommage", path, FolderOf(path) + new_name);
  return files_.RenameFile(path, new_name);
}

std::unique_ptr<RunJournal> OpenRunJournal(const std::string& report_path, std::time_t start, Dialogs& dialogs) {
  std::string path = report_path;
  // The match is case-sensitive: "r.csv" gives "r.journal.csv", while "r.CSV" gives
  // "r.CSV.journal.csv".
  if (path.ends_with(".csv")) path.resize(path.size() - 4);
  path += ".journal.csv";
  int error = 0;
  std::unique_ptr<AppendFile> file = CreateAppendFileAt(path, error);
  if (file) {
    dialogs.NoteJournal(path);
  } else {
    dialogs.NoteReportProblem("Le journal du traitement « " + path + " » ne peut pas être créé : " +
                              DescribeSystemError(error) + " Le traitement continue sans journal.");
  }
  // A journal is returned even when the file is null, so the caller needs no separate path. It
  // keeps a reference to `dialogs`, which must outlive it.
  return std::make_unique<RunJournal>(std::move(file), path, dialogs, start);
}

}  // namespace classement
