// Stand-ins for the run's neighbours: an in-memory query, and windows and dialogs that write what
// they are asked into one shared log.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AppendFile.h"
#include "platform/DatabaseEngine.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/testing/FaultyFileSystem.h"
#include "reclassify/RunWindows.h"

namespace classement::testing {

using Log = std::vector<std::string>;

// The rows of a result, every value as text; the first row names the columns.
class FakeQuery final : public db::Query {
 public:
  FakeQuery(std::vector<std::string> columns, std::vector<std::vector<std::string>> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {}

  std::optional<std::string> fail_open;          // Open throws this message
  std::optional<std::size_t> fail_next_at_row;   // Next throws when leaving this row (0-based)
  std::vector<std::string> sql;                  // the SQL text as built
  int close_calls = 0;

  void SetDatabaseName(const std::string&) override {}
  void ClearSql() override { sql.clear(); }
  void AddSql(const std::string& line) override { sql.push_back(line); }
  void Open() override;
  void Close() override { ++close_calls; active_ = false; }
  bool Active() const override { return active_; }
  std::int64_t RecordCount() override;
  bool Eof() const override { return row_ >= rows_.size(); }
  void Next() override;
  int FieldIndex(std::string_view name) const override;
  std::string AsString(int index) const override;
  std::int32_t AsInteger(int index) const override;

 private:
  std::vector<std::string> columns_;
  std::vector<std::vector<std::string>> rows_;
  std::size_t row_ = 0;
  bool active_ = false;
};

class LoggingMainWindow final : public RunMainWindow {
 public:
  LoggingMainWindow(Log& log, std::string caption) : log_(log), caption_(std::move(caption)) {}
  bool enabled = true, busy = false, animating = false, closed = false;

  void SetEnabled(bool e) override { enabled = e; log_.push_back(e ? "enable" : "disable"); }
  void SetBusyCursor(bool b) override { busy = b; log_.push_back(b ? "hourglass" : "cursor"); }
  std::string SourceCaption() const override { return caption_; }
  void SetSourceCaption(const std::string& c) override { caption_ = c; log_.push_back("source " + c); }
  void StartAnimation() override { animating = true; log_.push_back("animate"); }
  void StopAnimation() override { animating = false; log_.push_back("still"); }
  void ClickClose() override { closed = true; log_.push_back("close"); }
  void ProcessMessages() override { log_.push_back("process"); }

 private:
  Log& log_;
  std::string caption_;
};

class LoggingProgressWindow final : public RunProgressWindow {
 public:
  explicit LoggingProgressWindow(Log& log) : log_(log) {}
  bool shown = false;

  void SetStatus(const std::string& t) override { log_.push_back("status " + t); }
  void SetBarVisible(bool v) override { log_.push_back(v ? "bar shown" : "bar hidden"); }
  void SetMaximum(long long m) override { log_.push_back("max " + std::to_string(m)); }
  void SetPosition(long long p) override { log_.push_back("position " + std::to_string(p)); }
  void Show() override { shown = true; log_.push_back("progress shown"); }
  void Hide() override { shown = false; log_.push_back("progress hidden"); }

 private:
  Log& log_;
};

class LoggingDialogs final : public Dialogs {
 public:
  explicit LoggingDialogs(Log& log) : log_(log) {}
  std::vector<std::string> errors;  // texts of the error boxes, in order
  std::vector<std::string> set_aside;  // "from -> to" of each file set aside, in order

  void ShowMessage(MessageKind kind, const std::string& text) override;
  bool Confirm(const std::string& text) override;
  std::optional<std::string> OpenFile(const OpenDialogSettings&) override;
  void Beep() override { log_.push_back("beep"); }
  void NoteSetAside(const std::string& from, const std::string& to) override { set_aside.push_back(from + " -> " + to); }
  std::vector<std::string> reports;          // the paths of the reports made, in order
  std::vector<std::string> report_problems;  // the report problems told, in order
  void NoteReport(const std::string& path) override { reports.push_back(path); }
  void NoteReportProblem(const std::string& text) override { report_problems.push_back(text); }

 private:
  Log& log_;
};

// The changing calls a FaultyFileSystem was asked, failed or not: "mkdir C:\\x", "move A -> B",
// "delete A", "rename A -> name", "copy A -> B", "mkdirs A".
Log Changes(const FaultyFileSystem& files);

// A file appended to in memory, in `bytes` (a run's journal kept by a test).
std::unique_ptr<AppendFile> MemoryAppendFile(std::string& bytes);

}  // namespace classement::testing
