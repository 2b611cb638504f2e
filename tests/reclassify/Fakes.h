// Stand-ins for the run's neighbours: an in-memory query, windows and dialogs that write what they
// are asked into one shared log, and a file system wrapper that logs changes and fails on demand.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/DatabaseEngine.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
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

  void ShowMessage(MessageKind kind, const std::string& text) override;
  bool Confirm(const std::string& text) override;
  std::optional<std::string> OpenFile(const OpenDialogSettings&) override;
  void Beep() override { log_.push_back("beep"); }

 private:
  Log& log_;
};

// Passes every call on; logs the changing ones ("move A -> B"); fails MoveFile or CreateFolder for
// one path with the given description, changing nothing.
class WatchedFileSystem final : public FileSystem {
 public:
  explicit WatchedFileSystem(FileSystem& inner) : inner_(inner) {}
  Log changes;
  std::string fail_move_from;     // a Windows path as passed to MoveFile
  std::string fail_create;        // a Windows path as passed to CreateFolder
  std::string failure_text = "Espace insuffisant sur le disque.";

  bool FileExists(const std::string& p) override { return inner_.FileExists(p); }
  bool FolderExists(const std::string& p) override { return inner_.FolderExists(p); }
  Status CreateFolder(const std::string& p) override;
  Status ForceFolders(const std::string& p) override;
  Status CopyFile(const std::string& from, const std::string& to) override;
  Status MoveFile(const std::string& from, const std::string& to) override;
  Status DeleteFile(const std::string& p) override;
  Status RenameFile(const std::string& p, const std::string& n) override;
  bool SameFile(const std::string& a, const std::string& b) override { return inner_.SameFile(a, b); }
  std::optional<std::string> NativePathOfFile(const std::string& p) override { return inner_.NativePathOfFile(p); }
  std::optional<std::string> NativePathOfFolder(const std::string& p) override { return inner_.NativePathOfFolder(p); }

 private:
  FileSystem& inner_;
};

}  // namespace classement::testing
