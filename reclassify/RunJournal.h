// The journal of a run: every file operation the run makes, written before the operation, in the
// report folder beside the run's report ("<stem>.journal.csv").
//
// A text file (UTF-8 with a byte-order mark, ";" between fields, as the report):
//   Journal;1;<database folder>;<start, UTC>
//   intention;<row>;<patient id>;<stored name>;<the letter's place in the patient folder>
//   <operation>;<row>;<from>;<to>;<size>;<last write, UTC>
//   fin;<rows handled>;terminé | interrompu
// Operations: "dossier" (a folder made: to; each level of a path made at once has its line),
// "déplacement", "copie", "renommage" (to is the new path), "suppression" (from), "remplacement"
// (from: the file that the next move replaces), "suppression de dossier" (from: an empty folder
// removed). Paths are Windows paths; size and time are those of `from` before the operation (empty
// when it has none or cannot be read). JournalContent.h reads a journal back.
//
// Durability: the run reads its rows a batch ahead, and the intentions of a whole batch reach the
// disk (one sync) before the first operation of any of its rows. An operation's own line is made
// before the operation and handed to the system with the next batch (or once 64 KiB wait), and
// reaches the disk with that batch's sync. So after a kill or a power cut the journal still names
// every letter that may have moved (its row, patient, name and new place), and the operations line
// by line up to the last batch or so.
// A journal that cannot be written never stops the run: said once, the run goes on without it.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/AppendFile.h"
#include "platform/Dialogs.h"
#include "platform/FileFacts.h"
#include "platform/FileSystem.h"

namespace classement {

// "2026-12-17T16:54:03.123456789Z".
std::string UtcTimeText(std::int64_t ns_since_1970);

class RunJournal {
 public:
  // `file` may be null (nothing is written). `path` names it in the problem told through `dialogs`.
  RunJournal(std::unique_ptr<AppendFile> file, std::string path, Dialogs& dialogs, std::time_t start);
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;

  void Begin(const std::string& database_folder);
  // A row about to be handled: its letter may go to `target`. Buffered until Commit.
  void Intend(long long row, const std::string& patient_id, const std::string& stored_name,
              const std::string& target);
  // Writes and syncs what waits: the intentions of the next batch reach the disk.
  void Commit();
  // The row whose operations follow.
  void SetRow(long long row) { row_ = row; }
  // An operation about to be made, handed to the system at once.
  void Operation(std::string_view kind, const std::string& from, const std::string& to,
                 const std::optional<FileFacts>& facts);
  // The end line, synced.
  void End(long long rows, bool complete);

  bool Writing() const { return file_ != nullptr; }

 private:
  void Write(bool sync);

  std::unique_ptr<AppendFile> file_;
  std::string path_;
  Dialogs& dialogs_;
  std::time_t start_;
  std::string pending_;
  long long row_ = 0;
};

// The file system the run works through when it keeps a journal: each operation that changes the
// disk is noted in the journal first, with the size and last write time of its source.
class JournalingFileSystem final : public FileSystem {
 public:
  JournalingFileSystem(FileSystem& files, RunJournal& journal) : files_(files), journal_(journal) {}

  bool FileExists(const std::string& path) override { return files_.FileExists(path); }
  bool FolderExists(const std::string& path) override { return files_.FolderExists(path); }
  Status CreateFolder(const std::string& path) override;
  Status ForceFolders(const std::string& path) override;
  Status CopyFile(const std::string& from, const std::string& to) override;
  Status MoveFile(const std::string& from, const std::string& to) override;
  Status MoveFileIfFree(const std::string& from, const std::string& to) override;
  Status DeleteFile(const std::string& path) override;
  Status RenameFile(const std::string& path, const std::string& new_name) override;
  Status RemoveEmptyFolder(const std::string& path) override;
  bool SameFile(const std::string& a, const std::string& b) override { return files_.SameFile(a, b); }
  std::optional<bool> SameContent(const std::string& a, const std::string& b) override {
    return files_.SameContent(a, b);
  }
  std::optional<std::string> NativePathOfFile(const std::string& path) override {
    return files_.NativePathOfFile(path);
  }
  std::optional<FileFacts> FactsOfFile(const std::string& path) override { return files_.FactsOfFile(path); }
  std::optional<std::string> NativePathOfFolder(const std::string& path) override {
    return files_.NativePathOfFolder(path);
  }
  std::optional<std::string> WindowsPathOfNative(const std::string& native_path) override {
    return files_.WindowsPathOfNative(native_path);
  }

 private:
  void Note(std::string_view kind, const std::string& from, const std::string& to);

  FileSystem& files_;
  RunJournal& journal_;
};

// Creates the journal beside the report: `report_path` with ".csv" replaced by ".journal.csv"
// (exclusively). When it cannot be made, Dialogs::NoteReportProblem says why once and the journal
// returned writes nothing.
std::unique_ptr<RunJournal> OpenRunJournal(const std::string& report_path, std::time_t start, Dialogs& dialogs);

}  // namespace classement
