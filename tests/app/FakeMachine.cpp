/*
 * Answers the program's file, settings, registry and database calls from plain containers in
 * memory. File and folder names go through one key form before every lookup. The engine's session,
 * databases, queries and tables share one FakeDatabaseContent by reference: they append to its log
 * in call order, and a query copies its rows from it when opened. That content must therefore
 * outlive the engine and all it creates. File operations with no in-memory counterpart report a
 * failure instead of pretending to succeed.
 */
#include "FakeMachine.h"

#include "platform/Errors.h"
#include "platform/WindowsPath.h"

namespace classement::testing {
namespace {

// Lookups compare this form only: upper case with trailing backslashes removed, so "C:\Prog\"
// becomes "C:\PROG" and the root "C:\" becomes "C:". A test that fills the sets directly must
// store names in the same form.
std::string Key(const std::string& path) {
  std::string key = AsciiUpperCase(path);
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return key;
}

Status NotHere(const std::string& what) {
  return Status::Failure(ErrorCode::kOther, what, "Opération non prise en charge par ce disque");
}

}  // namespace

bool FakeFileSystem::FileExists(const std::string& path) { return files.count(Key(path)) > 0; }
bool FakeFileSystem::FolderExists(const std::string& path) { return folders.count(Key(path)) > 0; }

Status FakeFileSystem::CreateFolder(const std::string& path) {
  // Files and folders share one name space, so an existing file also blocks a folder of that name.
  if (FolderExists(path) || FileExists(path)) {
    return Status::Failure(ErrorCode::kAlreadyExists, path, "Impossible de créer un fichier déjà existant.");
  }
  // The trailing backslash must go first: from "C:\A\B\" the path part would be the folder itself,
  // whereas "C:\A\B" gives "C:\A\". FolderExists then strips that last backslash again. For a
  // folder directly under the root, "C:" must be in the set.
  std::string parent = ExtractFilePath(Key(path));
  if (!parent.empty() && !FolderExists(parent)) {
    return Status::Failure(ErrorCode::kNotFound, path, "Le chemin d'accès spécifié est introuvable.");
  }
  folders.insert(Key(path));
  return Status::Ok();
}

// Unlike CreateFolder, this accepts an existing folder and does not look at the parents; just the
// full path is recorded.
Status FakeFileSystem::ForceFolders(const std::string& path) {
  folders.insert(Key(path));
  return Status::Ok();
}

Status FakeFileSystem::CopyFile(const std::string& from, const std::string&) { return NotHere(from); }
Status FakeFileSystem::MoveFile(const std::string& from, const std::string&) { return NotHere(from); }
Status FakeFileSystem::DeleteFile(const std::string& path) {
  // erase returns how many entries it removed, so a name absent from the files, a folder's
  // included, ends in the failure.
  return files.erase(Key(path)) > 0 ? Status::Ok() : NotHere(path);
}
Status FakeFileSystem::RenameFile(const std::string& path, const std::string&) { return NotHere(path); }
Status FakeFileSystem::RemoveEmptyFolder(const std::string& path) { return NotHere(path); }
// Compares names, not contents, and a name that is not in the files is not even the same as
// itself.
bool FakeFileSystem::SameFile(const std::string& a, const std::string& b) {
  return FileExists(a) && Key(a) == Key(b);
}
// No file on the host backs these names, so there is no native path to give.
std::optional<std::string> FakeFileSystem::NativePathOfFile(const std::string&) { return std::nullopt; }
std::optional<std::string> FakeFileSystem::NativePathOfFolder(const std::string&) { return std::nullopt; }

namespace {

// Hands back the caller's fallback on each read, so the program runs on its defaults; a write
// throws, which makes an unexpected one visible.
class EmptySettingsFile : public SettingsFile {
 public:
  std::string ReadString(const std::string&, const std::string&, const std::string& fallback) override {
    return fallback;
  }
  int ReadInteger(const std::string&, const std::string&, int fallback) override { return fallback; }
  void WriteInteger(const std::string&, const std::string&, int) override {
    throw EStoreError("Ce fichier de paramètres ne peut pas être écrit");
  }
};

// Keeps nothing: a value written here reads back as an empty string.
class MemoryKey : public RegistryKey {
 public:
  std::string ReadString(const std::string&) override { return {}; }
  void WriteString(const std::string&, const std::string&) override {}
};

}  // namespace

std::unique_ptr<SettingsFile> FakeSettingsFiles::Open(const std::string&) {
  return std::make_unique<EmptySettingsFile>();
}

// Without create the key counts as absent and the result is null, even if an earlier call created
// it, since no key is remembered.
std::unique_ptr<RegistryKey> FakeRegistry::OpenKey(const std::string&, bool create) {
  if (!create) return nullptr;
  return std::make_unique<MemoryKey>();
}

// Keeps alias names in upper case, so IsAlias finds them whatever their ASCII case, and logs each
// addition, repeated ones included.
class FakeEngine::FakeSession : public db::Session {
 public:
  explicit FakeSession(FakeDatabaseContent& content) : content_(content) {}
  bool IsAlias(const std::string& name) override { return aliases_.count(AsciiUpperCase(name)) > 0; }
  void AddStandardAlias(const std::string& name, const std::string& path,
                        const std::string& driver) override {
    // The brackets keep an empty path, or one with spaces, readable in the log.
    content_.log.push_back("AddStandardAlias " + name + " [" + path + "] " + driver);
    aliases_.insert(AsciiUpperCase(name));
  }
  // The parameter list is neither stored nor logged, so a test cannot check it through the log.
  void AddAlias(const std::string& name, const std::string& driver,
                const std::vector<std::string>&) override {
    content_.log.push_back("AddAlias " + name + " " + driver);
    aliases_.insert(AsciiUpperCase(name));
  }
  std::string PrivateDir() override { return private_dir_; }
  void SetPrivateDir(const std::string& folder) override { private_dir_ = folder; }
  void SetNetFileDir(const std::string&) override {}

 private:
  FakeDatabaseContent& content_;
  std::set<std::string> aliases_;
  std::string private_dir_;
};

// Reports success on every call. The handle is 1 after opening and 0 after closing.
class FakeEngine::FakeConfiguration : public db::EngineConfiguration {
 public:
  std::uint16_t GetSysConfig(std::string& config_file) override {
    config_file = "IDAPI.CFG";
    return kOk;
  }
  std::uint16_t Init() override { return kOk; }
  std::uint16_t Exit() override { return kOk; }
  std::uint16_t OpenConfigFile(const std::string&, Handle& handle) override {
    handle = 1;
    return kOk;
  }
  std::uint16_t ReadRecord(Handle, const std::string&, std::uint16_t& count, std::span<std::byte>,
                           std::span<std::byte>) override {
    // A count of zero says that there are no records; both buffers are left untouched.
    count = 0;
    return kOk;
  }
  std::uint16_t WriteRecord(Handle, const std::string&, std::uint16_t, std::span<const std::byte>,
                            std::span<const std::byte>) override {
    return kOk;
  }
  std::uint16_t CloseConfigFile(Handle& handle) override {
    handle = 0;
    return kOk;
  }
};

namespace {

class FakeDatabase : public db::Database {
 public:
  explicit FakeDatabase(FakeDatabaseContent& content) : content_(content) {}
  void ClearParams() override { params_.clear(); }
  void AddParam(const std::string& line) override { params_.push_back(line); }
  const std::vector<std::string>& Params() const override { return params_; }
  void SetAliasName(const std::string& name) override { alias_ = name; }
  std::string AliasName() const override { return alias_; }
  void SetDatabaseName(const std::string& name) override { name_ = name; }
  std::string DatabaseName() const override { return name_; }
  bool Connected() const override { return connected_; }
  void SetConnected(bool connected) override {
    // Setting the current state again is ignored, so the log gets one line for each real change.
    if (connected == connected_) return;
    // Thrown before the log and the state change, so a refused connection leaves no line and
    // Connected() stays false.
    if (connected && !content_.connect_error.empty()) throw EDatabaseError(content_.connect_error);
    std::string line = connected ? "Db1 connect " + name_ : "Db1 disconnect";
    // The parameters follow the name in the order they were added: name "B" with "X=1" and "Y=2"
    // logs "Db1 connect B X=1 Y=2". A disconnection is logged without them.
    for (const std::string& param : params_) line += " " + param;
    content_.log.push_back(connected ? line : "Db1 disconnect");
    connected_ = connected;
  }
  bool LinkLost() const override { return false; }

 private:
  FakeDatabaseContent& content_;
  std::vector<std::string> params_;
  std::string alias_;
  std::string name_;
  bool connected_ = false;
};

// A forward-only cursor: Open copies the table's rows, Next moves on, and Eof tells when no row is
// left.
class FakeQuery : public db::Query {
 public:
  explicit FakeQuery(FakeDatabaseContent& content) : content_(content) {}
  void SetDatabaseName(const std::string& name) override { name_ = name; }
  void ClearSql() override { sql_.clear(); }
  void AddSql(const std::string& line) override { sql_ += (sql_.empty() ? "" : "\n") + line; }
  void Open() override {
    // Logged before the query is examined, so a query that then fails still shows up in the log.
    content_.log.push_back("Query open " + sql_);
    const std::string upper = AsciiUpperCase(sql_);
    // Takes the word after the first "FROM ": "select * from Version where X" gives "VERSION".
    // Only a space or the end of the text ends the name, not the line break that AddSql puts
    // between lines. Table names in the content must be upper case to be found.
    const auto from = upper.find("FROM ");
    if (from == std::string::npos) throw EDatabaseError("Requête invalide : " + sql_);
    std::string table = upper.substr(from + 5);
    table = table.substr(0, table.find(' '));
    const auto found = content_.tables.find(table);
    if (found == content_.tables.end()) throw EDatabaseError("Table introuvable : " + table);
    rows_ = found->second;
    row_ = 0;
    active_ = true;
  }
  void Close() override {
    // Closing a query that is not open leaves no line in the log.
    if (active_) content_.log.push_back("Query close");
    active_ = false;
  }
  bool Active() const override { return active_; }
  std::int64_t RecordCount() override {
    if (!active_) throw EDatabaseError("La requête n'est pas ouverte");
    return static_cast<std::int64_t>(rows_.size());
  }
  // A closed query counts as finished, so a reading loop stops at once.
  bool Eof() const override { return !active_ || row_ >= rows_.size(); }
  void Next() override { ++row_; }
  int FieldIndex(std::string_view name) const override {
    // Without rows there are no column names to search, so only the exact name "VERSION" is
    // recognised, as column 0.
    if (rows_.empty()) return name == "VERSION" ? 0 : -1;
    int index = 0;
    // Columns come in the map's alphabetical order, not in that of the query text: with MODULE and
    // VERSION, VERSION has index 1.
    for (const auto& [column, value] : rows_.front()) {
      if (SameTextAscii(column, name)) return index;
      ++index;
    }
    return -1;
  }
  std::string AsString(int index) const override {
    if (Eof()) return {};
    auto it = rows_[row_].begin();
    // The index is not checked, so it must come from FieldIndex and not be its -1.
    std::advance(it, index);
    return it->second;
  }
  std::int32_t AsInteger(int index) const override {
    const std::string text = AsString(index);
    if (text.empty()) return 0;
    try {
      // stoi stops at the first character that is not a digit, so "4,3" gives 4. Text without a
      // leading number, or a number too large for int, ends in the database error below.
      return std::stoi(text);
    } catch (const std::exception&) {
      throw EDatabaseError("'" + text + "' n'est pas un entier");
    }
  }

 private:
  FakeDatabaseContent& content_;
  std::string name_;
  std::string sql_;
  std::vector<std::map<std::string, std::string>> rows_;
  std::size_t row_ = 0;
  bool active_ = false;
};

class FakeTable : public db::Table {
 public:
  explicit FakeTable(FakeDatabaseContent& content) : content_(content) {}
  void SetDatabaseName(const std::string&) override {}
  // Logged on every call, as a table keeps no open state.
  void Close() override { content_.log.push_back("TSource close"); }

 private:
  FakeDatabaseContent& content_;
};

}  // namespace

FakeEngine::FakeEngine(FakeDatabaseContent& content)
    : content_(content),
      session_(std::make_unique<FakeSession>(content)),
      configuration_(std::make_unique<FakeConfiguration>()) {}
// Defined here because unique_ptr needs the complete session and configuration classes to delete
// them, and the header only declares them.
FakeEngine::~FakeEngine() = default;
db::Session& FakeEngine::DefaultSession() { return *session_; }
std::unique_ptr<db::Database> FakeEngine::NewDatabase() { return std::make_unique<FakeDatabase>(content_); }
std::unique_ptr<db::Query> FakeEngine::NewQuery() { return std::make_unique<FakeQuery>(content_); }
std::unique_ptr<db::Table> FakeEngine::NewTable() { return std::make_unique<FakeTable>(content_); }
db::EngineConfiguration& FakeEngine::Configuration() { return *configuration_; }

}  // namespace classement::testing
