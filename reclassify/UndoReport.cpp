/*
 * Builds the CSV report of an undo as text in memory and hands it to an append-only file in
 * batches. OpenUndoReport creates the file and the report object; Step then adds a line per
 * operation, and Finish adds the totals and closing lines and asks for a sync. All text waits in
 * pending_ until Flush hands it over. Once a write fails, the file is dropped, the reason is kept
 * in problem_, and later calls write nothing.
 */
#include "reclassify/UndoReport.h"

#include <utility>

#include "platform/Platform.h"
#include "reclassify/RunReport.h"

namespace classement {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr long long kLinesPerFlush = 100;

}  // namespace

CsvUndoReport::CsvUndoReport(std::unique_ptr<AppendFile> file, std::string path, std::string journal_path,
                             std::string database_folder, std::time_t start)
    : file_(std::move(file)),
      path_(std::move(path)),
      journal_path_(std::move(journal_path)),
      database_folder_(std::move(database_folder)),
      start_(start) {
  pending_ = "\xEF\xBB\xBFLigne;Opération annulée;Fichier;Remis à;Résultat;Détail";
  pending_ += kLineEnd;
  Flush(false);
}

// Hands over the lines still waiting when the undo ended without reaching Finish.
CsvUndoReport::~CsvUndoReport() { Flush(false); }

void CsvUndoReport::Step(const UndoRecord& record) {
  if (!file_) return;
  pending_ += std::to_string(record.row) + ";" + JournalOperationName(record.operation) + ";" + CsvField(record.from) +
              ";" + CsvField(record.to) + ";" + UndoOutcomeLabel(record.outcome) + ";" + CsvField(record.detail) +
              kLineEnd;
  // At most 99 lines wait in memory; the hundredth sends the batch off, without a sync.
  if (++pending_lines_ >= kLinesPerFlush) Flush(false);
}

void CsvUndoReport::Finish(const UndoTotals& totals) {
  if (!file_) return;
  pending_ += kLineEnd;
  // Going from 0 to the count reaches each outcome only because the enum's values follow one
  // another from 0.
  for (std::size_t i = 0; i < kUndoOutcomeCount; ++i) {
    const auto outcome = static_cast<UndoOutcome>(i);
    pending_ += "Total;" + std::string(UndoOutcomeLabel(outcome)) + ";" + std::to_string(totals.Of(outcome)) + kLineEnd;
  }
  pending_ += "Journal;" + CsvField(journal_path_) + kLineEnd;
  pending_ += "Base;" + CsvField(database_folder_) + kLineEnd;
  pending_ += "Début;" + ReportTime(start_) + kLineEnd;
  pending_ += "Fin;" + ReportTime(std::time(nullptr)) + kLineEnd;
  pending_ += std::string("Annulation;") + (totals.Problems() == 0 ? "terminée" : "terminée, avec des courriers non remis") +
              kLineEnd;
  Flush(true);
}

void CsvUndoReport::Flush(bool sync) {
  pending_lines_ = 0;
  if (!file_) {
    // With no file the text is dropped, so it cannot pile up.
    pending_.clear();
    return;
  }
  if (const int error = HandOver(*file_, pending_, sync); error != 0) {
    // Letting go of the file makes Writing() false, so the first failure is the one whose message
    // is kept.
    file_.reset();
    problem_ = "Le rapport de l'annulation « " + path_ + " » ne peut plus être écrit : " + DescribeSystemError(error);
  }
}

std::unique_ptr<CsvUndoReport> OpenUndoReport(const std::string& report_folder, const std::string& journal_path,
                                              const std::string& database_folder, std::time_t start) {
  std::string path;
  int error = 0;
  std::unique_ptr<AppendFile> file = CreateReportFile(report_folder, ReportStem(start), " annulation.csv", path, error);
  auto report = std::make_unique<CsvUndoReport>(std::move(file), path, journal_path, database_folder, start);
  if (!report->Writing()) {
    report->problem_ = "Le rapport de l'annulation ne peut pas être créé dans le dossier « " + report_folder + " » : " +
                       (error != 0 ? DescribeSystemError(error) : "trop de rapports de ce nom.");
  }
  return report;
}

}  // namespace classement
