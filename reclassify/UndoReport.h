// The report of an undo: one CSV file in the report folder, beside the run's ("<stem> annulation.csv"),
// written as the undo goes, in the run's report format (UTF-8 with a byte-order mark, ";").
// Columns: Ligne (the run's row); Opération annulée; Fichier (where it was found); Remis à (where it
// went back); Résultat; Détail. After the lines, the totals, the journal, the database folder, the
// start and the end.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "platform/AppendFile.h"
#include "reclassify/Undo.h"

namespace classement {

class CsvUndoReport final : public UndoRecorder {
 public:
  // `file` may be null: nothing is written.
  CsvUndoReport(std::unique_ptr<AppendFile> file, std::string path, std::string journal_path,
                std::string database_folder, std::time_t start);
  ~CsvUndoReport() override;
  CsvUndoReport(const CsvUndoReport&) = delete;
  CsvUndoReport& operator=(const CsvUndoReport&) = delete;

  void Step(const UndoRecord& record) override;
  // The totals and the end lines, synced.
  void Finish(const UndoTotals& totals);

  bool Writing() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  // What stopped the report being written, in French; empty when nothing did.
  const std::string& Problem() const { return problem_; }

 private:
  void Flush(bool sync);
  friend std::unique_ptr<CsvUndoReport> OpenUndoReport(const std::string&, const std::string&, const std::string&,
                                                       std::time_t);

  std::unique_ptr<AppendFile> file_;
  std::string path_;
  std::string journal_path_;
  std::string database_folder_;
  std::time_t start_;
  std::string pending_;
  long long pending_lines_ = 0;
  std::string problem_;
};

// Creates the report of an undo started at `start` in the native folder `report_folder`. When it
// cannot be made, the report returned writes nothing and its Problem() says why.
std::unique_ptr<CsvUndoReport> OpenUndoReport(const std::string& report_folder, const std::string& journal_path,
                                              const std::string& database_folder, std::time_t start);

}  // namespace classement
