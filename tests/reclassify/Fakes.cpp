/*
 * Replaces the database, the dialogs and a journal file with objects held in memory, so a test can
 * steer a run and then look at what it did. The query walks a fixed table with a row cursor and
 * throws EDatabaseError on wrong use or at a chosen point. The dialogs write to a log owned by the
 * test, and Changes renders recorded file system calls as text in the same Log type.
 */
#include "tests/reclassify/Fakes.h"

#include "platform/Errors.h"
#include "platform/WindowsPath.h"

namespace classement::testing {

void FakeQuery::Open() {
  // Both checks come before active_ is set, so a query that was closed stays closed when opening
  // fails.
  if (fail_open) throw EDatabaseError(*fail_open);
  if (sql != std::vector<std::string>{"SELECT * FROM LETTERS"}) throw EDatabaseError("SQL inattendu");
  active_ = true;
  row_ = 0;
}

std::int64_t FakeQuery::RecordCount() {
  if (!active_) throw EDatabaseError("Requête fermée");
  return static_cast<std::int64_t>(rows_.size());
}

void FakeQuery::Next() {
  if (!active_) throw EDatabaseError("Requête fermée");
  // Thrown before the cursor moves: with the value 1, the first Next goes from row 0 to row 1, the
  // second throws and row 1 stays current.
  if (fail_next_at_row && *fail_next_at_row == row_) throw EDatabaseError("Lecture impossible");
  if (row_ < rows_.size()) ++row_;
}

// Names match without regard to ASCII case. The -1 for an unknown column must not be passed on:
// AsString would turn it into a huge index and at() would throw std::out_of_range, not
// EDatabaseError.
int FakeQuery::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (SameTextAscii(columns_[i], name)) return static_cast<int>(i);
  }
  return -1;
}

std::string FakeQuery::AsString(int index) const {
  if (!active_ || Eof()) throw EDatabaseError("Pas d'enregistrement courant");
  return rows_[row_].at(static_cast<std::size_t>(index));
}

std::int32_t FakeQuery::AsInteger(int index) const {
  const std::string text = AsString(index);
  // An empty value reads as 0, while text that does not start with a number makes stol throw.
  return text.empty() ? 0 : static_cast<std::int32_t>(std::stol(text));
}

void LoggingDialogs::ShowMessage(MessageKind kind, const std::string& text) {
  switch (kind) {
    case MessageKind::kError: errors.push_back(text); log_.push_back("error " + text); break;
    case MessageKind::kInformation: log_.push_back("information " + text); break;
    case MessageKind::kWarning: log_.push_back("warning " + text); break;
    case MessageKind::kPlain: log_.push_back("plain " + text); break;
  }
}

// The refusal is fixed, so code that asks for confirmation can only be followed down its "no"
// branch here.
bool LoggingDialogs::Confirm(const std::string& text) {
  log_.push_back("confirm " + text);
  return false;
}

std::optional<std::string> LoggingDialogs::OpenFile(const OpenDialogSettings&) {
  log_.push_back("open file");
  return std::nullopt;
}

Log Changes(const FaultyFileSystem& files) {
  Log changes;
  for (const FsCall& call : files.calls()) {
    switch (call.operation) {
      case FsOperation::kCreateFolder: changes.push_back("mkdir " + call.path); break;
      case FsOperation::kForceFolders: changes.push_back("mkdirs " + call.path); break;
      case FsOperation::kCopyFile: changes.push_back("copy " + call.path + " -> " + call.second); break;
      case FsOperation::kMoveFile: changes.push_back("move " + call.path + " -> " + call.second); break;
      case FsOperation::kDeleteFile: changes.push_back("delete " + call.path); break;
      case FsOperation::kRenameFile: changes.push_back("rename " + call.path + " -> " + call.second); break;
      case FsOperation::kRemoveEmptyFolder: changes.push_back("rmdir " + call.path); break;
      // Operations that change nothing, such as kFileExists, are dropped, so an empty result means
      // that no change was even attempted.
      default: break;
    }
  }
  return changes;
}

namespace {

class MemoryFile final : public AppendFile {
 public:
  explicit MemoryFile(std::string& bytes) : bytes_(bytes) {}
  int Append(std::string_view bytes) override {
    bytes_.append(bytes);
    return 0;
  }
  int Sync() override { return 0; }

 private:
  // Refers to the caller's string, which must outlive the file; the bytes can be read there while
  // the file is still open.
  std::string& bytes_;
};

}  // namespace

std::unique_ptr<AppendFile> MemoryAppendFile(std::string& bytes) { return std::make_unique<MemoryFile>(bytes); }

}  // namespace classement::testing
