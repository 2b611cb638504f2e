/*
 * Turns the run's events into a CSV file, written in batches. OpenRunReport finds a free file name
 * and builds the recorder, which then takes Start, Total, Letter and Finish in that order. Each
 * call adds text to one pending buffer, and Flush alone hands that buffer to the file. A null file
 * pointer is the sign that there is no report: rows are still counted, but nothing is written,
 * whether creation failed at the start or an append failed midway.
 */
#include "reclassify/RunReport.h"

#include <utility>

#include "platform/Platform.h"
#include "platform/Utf8.h"

namespace classement {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kLineEnd[] = "\r\n";
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Both formats used here give 19 characters for a four-digit year, well within the buffer. The two
// platform calls take their arguments in opposite order.
std::string LocalStamp(std::time_t moment, const char* format) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &moment);
#else
  localtime_r(&moment, &local);
#endif
  char stamp[40];
  std::strftime(stamp, sizeof stamp, format, &local);
  return stamp;
}

std::string NumberedStem(const std::string& stem, int number) {
  return number == 1 ? stem : stem + " (" + std::to_string(number) + ")";
}

}  // namespace

const char* OutcomeLabel(LetterOutcome outcome) {
  switch (outcome) {
    case LetterOutcome::kMoved: return "déplacé";
    case LetterOutcome::kRenamed: return "renommé";
    case LetterOutcome::kInPlace: return "déjà en place";
    case LetterOutcome::kNotFound: return "introuvable";
    case LetterOutcome::kUnsafePatientId: return "laissé : identifiant de patient refusé";
    case LetterOutcome::kUnsafeFileName: return "laissé : nom de fichier refusé";
    case LetterOutcome::kKept: return "gardé : un autre fichier porte son nom";
    case LetterOutcome::kFailed: return "échec";
  }
  // Reached only by a value outside the enumeration, since each enumerator returns above.
  return "?";
}

// Quoting is decided while copying and applied at the end: a;"b" has its quotes doubled to a;""b""
// and is then wrapped, giving "a;""b""".
std::string CsvField(std::string_view text) {
  std::string clean;
  clean.reserve(text.size() + 2);
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) {
    clean.push_back('\'');
  }
  bool quote = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      clean += kReplacement;
      // Skipping a single byte lets decoding resume at the next valid sequence, so one bad byte
      // does not swallow the text after it.
      ++i;
      continue;
    }
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      clean.push_back(' ');
    } else if (c == '"') {
      clean += "\"\"";
      quote = true;
    } else {
      if (c == ';') quote = true;
      clean.append(text.substr(i, length));
    }
    i += length;
  }
  return quote ? "\"" + clean + "\"" : clean;
}

std::string ReportHeader() {
  return std::string(kByteOrderMark) +
         "Ligne;LETTERS_ID;Patients_ID;FileName;Dossier trouvé;Fichier trouvé;Résultat;Détail" + kLineEnd;
}

std::string ReportLine(const LetterRecord& record) {
  std::string line = std::to_string(record.row);
  // Pointers spare a copy of each string, which a list of std::string values would make.
  for (const std::string* field : {&record.letter_id, &record.patient_id, &record.stored_name,
                                   &record.result.found_folder, &record.result.found_name}) {
    line += ';';
    line += CsvField(*field);
  }
  line += ';';
  // Labels are fixed texts without ";" or quotes, so they skip CsvField, unlike the detail.
  line += OutcomeLabel(record.result.outcome);
  line += ';';
  line += CsvField(record.result.detail);
  line += kLineEnd;
  return line;
}

// The first clock reading uses the member clock_, as the parameter has been moved from by then.
// This relies on clock_ being declared before last_flush_.
CsvRunReport::CsvRunReport(std::unique_ptr<AppendFile> file, std::string path, Dialogs& dialogs,
                           std::time_t start, ReportFlushPolicy policy, Clock clock)
    : file_(std::move(file)),
      path_(std::move(path)),
      dialogs_(dialogs),
      start_(start),
      policy_(policy),
      clock_(std::move(clock)),
      last_flush_(clock_()) {}

// Writes rows still pending when Finish was never called.
CsvRunReport::~CsvRunReport() { Flush(); }

void CsvRunReport::Start(const std::string& database_folder) {
  database_folder_ = database_folder;
  pending_ += ReportHeader();
  // Flushed at once so that the header is on file before the first row comes.
  Flush();
}

void CsvRunReport::Total(long long rows) { expected_rows_ = rows; }

void CsvRunReport::Letter(const LetterRecord& record) {
  // Counted before the file check, so Totals() stays right without a report.
  totals_.Add(record.result.outcome);
  if (!file_) return;
  pending_ += ReportLine(record);
  ++pending_rows_;
  // The interval is tested only when a row arrives; no timer writes pending rows during a pause.
  if (pending_rows_ >= policy_.rows || clock_() - last_flush_ >= policy_.interval) Flush();
}

void CsvRunReport::Finish(bool complete, const std::string& error) {
  if (finished_) return;
  finished_ = true;
  if (!file_) return;
  pending_ += kLineEnd;
  // Relies on the enumerators running from 0 without gaps, as they also index the counts.
  for (std::size_t i = 0; i < kLetterOutcomeCount; ++i) {
    const auto outcome = static_cast<LetterOutcome>(i);
    pending_ += "Total;" + std::string(OutcomeLabel(outcome)) + ";" + std::to_string(totals_.Of(outcome)) + kLineEnd;
  }
  pending_ += "Total;lignes traitées;" + std::to_string(totals_.Rows()) + kLineEnd;
  // -1 means Total was never called; an empty table still prints its 0.
  if (expected_rows_ >= 0) pending_ += "Total;lignes de LETTERS;" + std::to_string(expected_rows_) + kLineEnd;
  pending_ += "Base;" + CsvField(database_folder_) + kLineEnd;
  pending_ += "Début;" + LocalStamp(start_, "%Y-%m-%d %H:%M:%S") + kLineEnd;
  pending_ += "Fin;" + LocalStamp(std::time(nullptr), "%Y-%m-%d %H:%M:%S") + kLineEnd;
  pending_ += complete ? std::string("Traitement;terminé") : "Traitement;" + CsvField("interrompu : " + error);
  pending_ += kLineEnd;
  if (plan_) pending_ += std::string(kPlanLine) + kLineEnd;
  Flush();
}

void CsvRunReport::Flush() {
  last_flush_ = clock_();
  pending_rows_ = 0;
  if (!file_ || pending_.empty()) {
    // Without a file the text is dropped, so the buffer cannot grow.
    pending_.clear();
    return;
  }
  const int error = file_->Append(pending_);
  // Cleared whatever the result: a failed batch is not tried again.
  pending_.clear();
  if (error != 0) {
    // A full disk or a folder gone: said once, and the run goes on without its report.
    file_.reset();
    dialogs_.NoteReportProblem("Le rapport du traitement « " + path_ + " » ne peut plus être écrit : " +
                               DescribeSystemError(error) + " Le traitement continue sans rapport.");
  }
}

std::string ReportTime(std::time_t moment) { return LocalStamp(moment, "%Y-%m-%d %H:%M:%S"); }

// Uses letters between the time parts because Windows forbids ":" in file names.
std::string ReportStem(std::time_t moment) { return LocalStamp(moment, "%Y-%m-%d %Hh%Mm%S"); }

std::unique_ptr<AppendFile> CreateReportFile(const std::string& report_folder, const std::string& stem,
                                             const std::string& ending, std::string& path, int& error) {
  path = NativeChild(report_folder, stem + ending);
  error = MakeFoldersAt(report_folder);
  std::unique_ptr<AppendFile> file;
  for (int number = 1; error == 0 && !file && number < 1000; ++number) {
    path = NativeChild(report_folder, NumberedStem(stem, number) + ending);
    file = CreateAppendFileAt(path, error);
    // Only a taken name clears the error and lets the loop try the next number; any other error
    // ends it. Running out of numbers therefore leaves a null file with error 0, which
    // OpenRunReport words differently.
    if (!file && IsAlreadyExistsError(error)) error = 0;
  }
  return file;
}

std::unique_ptr<CsvRunReport> OpenRunReport(const std::string& report_folder, std::time_t start,
                                            Dialogs& dialogs, ReportFlushPolicy policy, bool plan) {
  std::string path;
  int error = 0;
  const std::string stem = ReportStem(start) + (plan ? kPlanStemSuffix : "");
  std::unique_ptr<AppendFile> file = CreateReportFile(report_folder, stem, ".csv", path, error);
  if (file) {
    dialogs.NoteReport(path);
  } else {
    dialogs.NoteReportProblem("Le rapport du traitement ne peut pas être créé dans le dossier « " + report_folder +
                              " » : " + (error != 0 ? DescribeSystemError(error) : "trop de rapports de ce nom.") +
                              " Le traitement continue sans rapport ni journal.");
  }
  // Built even with a null file, so the caller always gets a recorder it can call.
  auto report = std::make_unique<CsvRunReport>(std::move(file), path, dialogs, start, policy);
  if (plan) report->MarkAsPlan();
  return report;
}

}  // namespace classement
