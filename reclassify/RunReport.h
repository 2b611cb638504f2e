// The report of a run: one CSV file a run in the report folder of the utility's own data, a line
// a LETTERS row as the run goes, the totals at the end.
//
// The file is UTF-8 with a byte-order mark, fields separated by ";" so that a French spreadsheet
// opens it as it is. Columns: Ligne; LETTERS_ID; Patients_ID; FileName; Dossier trouvé; Fichier
// trouvé; Résultat; Détail. After the rows, a blank line, one "Total" line an outcome, the rows
// counted, the database folder, the start and the end, and whether the run completed.
//
// Lines are kept in memory and handed to the system every `rows` rows, or as soon as a row comes
// `interval` after the last hand-over, so a process that dies leaves a report up to the last rows
// within that bound. A report that cannot be written never stops the run: the problem is told once
// (Dialogs::NoteReportProblem) and the run goes on without it.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/AppendFile.h"
#include "platform/Dialogs.h"
#include "reclassify/RunRecord.h"

namespace classement {

// The report folder's name in the utility's own data folder (the prefix).
inline constexpr char kReportFolderName[] = "Rapports";

// A field as the report writes it: bytes that are not UTF-8 become U+FFFD, a line break a blank;
// quoted (quotes doubled) when it holds ";" or a quote; a leading "=", "+", "-" or "@" gets an
// apostrophe before it, so that no spreadsheet reads a name as a formula.
std::string CsvField(std::string_view text);

// The first bytes of a report: the byte-order mark and the column names.
std::string ReportHeader();
// One record's line, line end ("\r\n") included.
std::string ReportLine(const LetterRecord& record);

struct ReportFlushPolicy {
  long long rows = 100;
  std::chrono::milliseconds interval{200};
};

class CsvRunReport final : public RunRecorder {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `file` may be null (the report could not be made: nothing is written). `path` names the file
  // in the problem told through `dialogs`. `start` is the run's start, printed at the end.
  CsvRunReport(std::unique_ptr<AppendFile> file, std::string path, Dialogs& dialogs, std::time_t start,
               ReportFlushPolicy policy = {}, Clock clock = &std::chrono::steady_clock::now);
  ~CsvRunReport() override;
  CsvRunReport(const CsvRunReport&) = delete;
  CsvRunReport& operator=(const CsvRunReport&) = delete;

  void Start(const std::string& database_folder) override;
  void Total(long long rows) override;
  void Letter(const LetterRecord& record) override;
  // Only the first call counts.
  void Finish(bool complete, const std::string& error) override;

  // The report of a plan (a dry run): its last line says so (kPlanLine).
  void MarkAsPlan() { plan_ = true; }

  const OutcomeTotals& Totals() const { return totals_; }
  // Whether the report is being written, and its path.
  bool Writing() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }

 private:
  void Flush();

  std::unique_ptr<AppendFile> file_;
  std::string path_;
  Dialogs& dialogs_;
  std::time_t start_;
  ReportFlushPolicy policy_;
  Clock clock_;
  std::string pending_;
  long long pending_rows_ = 0;
  std::chrono::steady_clock::time_point last_flush_;
  std::string database_folder_;
  long long expected_rows_ = -1;
  OutcomeTotals totals_;
  bool finished_ = false;
  bool plan_ = false;
};

// "AAAA-MM-JJ HH:MM:SS" of a moment, local time, as a report prints its start and end.
std::string ReportTime(std::time_t moment);

// The last line of a plan's report, after the totals.
inline constexpr char kPlanLine[] =
    "Plan;simulation : aucun fichier n'a été déplacé, renommé, supprimé ni créé ; chaque ligne dit ce "
    "que le traitement ferait";
// What a plan's report adds to the stem of its name: "<stem> plan.csv".
inline constexpr char kPlanStemSuffix[] = " plan";

// "AAAA-MM-JJ HHhMMmSS" of a moment, local time: the name of a run's report without its extension.
std::string ReportStem(std::time_t moment);

// Creates a new file "<stem><ending>" in the native folder `report_folder` (made when missing), or
// "<stem> (2)<ending>", ... when taken; `path` receives its path. Null, with `error` set to the
// system's code (0 when a thousand names are taken), when none can be made.
std::unique_ptr<AppendFile> CreateReportFile(const std::string& report_folder, const std::string& stem,
                                             const std::string& ending, std::string& path, int& error);

// Creates the report of a run started at `start` in the native folder `report_folder` (made when
// missing): "<stem>.csv", or "<stem> (2).csv", ... when taken; for a plan (`plan`), "<stem>
// plan.csv", "<stem> plan (2).csv", ..., marked as a plan. Dialogs::NoteReport names it; when it
// cannot be made, Dialogs::NoteReportProblem says why once and the report returned writes nothing.
std::unique_ptr<CsvRunReport> OpenRunReport(const std::string& report_folder, std::time_t start,
                                            Dialogs& dialogs, ReportFlushPolicy policy = {}, bool plan = false);

}  // namespace classement
