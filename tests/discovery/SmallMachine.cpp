/*
 * Plays Windows and the database engine with data in memory, so that tests prepare a machine and
 * read back what was done to it. The fakes for files, settings, registry, session, database and
 * query share one SmallMachine: they answer from its contents and append the changes asked of them
 * to its log, in call order. Paths are compared through Key. A connection or query with an error
 * text set throws before it logs or changes its state.
 */
#include "tests/discovery/SmallMachine.h"

#include "platform/Errors.h"
#include "platform/WindowsPath.h"

namespace classement::testing {
namespace {

// Gives file operations that have no counterpart here a failed Status, so that a caller sees an
// error and not a false success.
Status NotHere(const std::string& path) {
  return Status::Failure(ErrorCode::kOther, path, "Opération absente de cette machine");
}

// Drops leading backslashes and raises ASCII letters: "\Software\A" and "SOFTWARE\A" give the same
// key. Accented letters stay as they are and still have to match.
std::string Key(std::string path) {
  while (!path.empty() && path.front() == '\\') path.erase(0, 1);
  return AsciiUpperCase(path);
}

class SmallSettingsFile : public SettingsFile {
 public:
  // Borrows the map, which has to outlive the object; null means a missing file, whose reads give
  // the fallback.
  explicit SmallSettingsFile(const std::map<std::string, std::string>* values) : values_(values) {}
  std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) override {
    if (values_ == nullptr) return fallback;
    for (const auto& [name, value] : *values_) {
      // An entry's name is section and key joined by a slash, such as DBKERNEL/Alias. An empty
      // value counts as absent.
      if (Key(name) == Key(section + "/" + key)) return value.empty() ? fallback : value;
    }
    return fallback;
  }
  int ReadInteger(const std::string& section, const std::string& key, int fallback) override {
    const std::string text = ReadString(section, key, "");
    // stoi reads decimal and throws on text without a leading number; 0x10 would give 0 here, not
    // 16.
    return text.empty() ? fallback : std::stoi(text);
  }
  void WriteInteger(const std::string&, const std::string&, int) override {
    throw EStoreError("Ce fichier de paramètres ne peut pas être écrit");
  }

 private:
  const std::map<std::string, std::string>* values_;
};

class SmallKey : public RegistryKey {
 public:
  SmallKey(SmallMachine& m, std::string path) : m_(m), path_(std::move(path)) {}
  std::string ReadString(const std::string& name) override {
    const auto& values = m_.registry[path_];
    // Value names are compared exactly, letter case included, unlike key paths.
    const auto found = values.find(name);
    return found == values.end() ? std::string() : found->second;
  }
  void WriteString(const std::string& name, const std::string& value) override {
    m_.registry[path_][name] = value;
    m_.log.push_back("registry " + (name.empty() ? std::string("(default)") : name) + "=" + value);
  }

 private:
  SmallMachine& m_;
  std::string path_;
};

}  // namespace

bool SmallFiles::FileExists(const std::string& path) {
  for (const std::string& file : m_.files) {
    if (Key(file) == Key(path)) return true;
  }
  return false;
}
bool SmallFiles::FolderExists(const std::string&) { return true; }
Status SmallFiles::CreateFolder(const std::string& path) { return NotHere(path); }
Status SmallFiles::ForceFolders(const std::string& path) { return NotHere(path); }
Status SmallFiles::CopyFile(const std::string& from, const std::string&) { return NotHere(from); }
Status SmallFiles::MoveFile(const std::string& from, const std::string&) { return NotHere(from); }
Status SmallFiles::DeleteFile(const std::string& path) { return NotHere(path); }
Status SmallFiles::RenameFile(const std::string& path, const std::string&) { return NotHere(path); }
Status SmallFiles::RemoveEmptyFolder(const std::string& path) { return NotHere(path); }
bool SmallFiles::SameFile(const std::string& a, const std::string& b) { return FileExists(a) && Key(a) == Key(b); }
std::optional<std::string> SmallFiles::NativePathOfFile(const std::string&) { return std::nullopt; }
std::optional<std::string> SmallFiles::NativePathOfFolder(const std::string&) { return std::nullopt; }

std::unique_ptr<SettingsFile> SmallSettings::Open(const std::string& path) {
  // Recorded before the lookup, so a file that does not exist appears in the list too.
  m_.settings_read.push_back(path);
  for (const auto& [file, values] : m_.settings) {
    // The pointer into the map stays valid when other entries are added, as std::map does not move
    // its elements.
    if (Key(file) == Key(path)) return std::make_unique<SmallSettingsFile>(&values);
  }
  return std::make_unique<SmallSettingsFile>(nullptr);
}

std::unique_ptr<RegistryKey> SmallRegistry::OpenKey(const std::string& path, bool create) {
  for (const auto& [key, values] : m_.registry) {
    // Passes the stored spelling, since SmallKey indexes the map by exact text; the caller's
    // spelling could add a second key.
    if (Key(key) == Key(path)) return std::make_unique<SmallKey>(m_, key);
  }
  if (!create) return nullptr;
  m_.registry[Key(path)];
  m_.log.push_back("registry create " + Key(path));
  return std::make_unique<SmallKey>(m_, Key(path));
}

bool SmallSession::IsAlias(const std::string&) { return true; }
void SmallSession::AddStandardAlias(const std::string& name, const std::string&, const std::string&) {
  m_.log.push_back("alias " + name);
}
void SmallSession::AddAlias(const std::string& name, const std::string&, const std::vector<std::string>&) {
  m_.log.push_back("alias " + name);
}
void SmallSession::SetPrivateDir(const std::string& folder) {
  m_.log.push_back("PrivateDir " + folder);
  m_.private_dir = folder;
}
void SmallSession::SetNetFileDir(const std::string& folder) { m_.log.push_back("NetFileDir " + folder); }

void SmallDatabase::SetConnected(bool connected) {
  // A repeated request logs nothing, so the log shows real changes of state.
  if (connected == connected_) return;
  if (connected && !m_.connect_error.empty()) throw EDatabaseError(m_.connect_error);
  m_.log.push_back(connected ? "connect " + name_ : "disconnect");
  connected_ = connected;
}

void SmallQuery::Open() {
  if (!m_.query_error.empty()) throw EDatabaseError(m_.query_error);
  m_.log.push_back("query " + sql_);
  open_ = true;
}

std::string SmallQuery::AsString(int) const {
  return Eof() ? std::string() : std::to_string(*m_.version);
}

std::int32_t SmallQuery::AsInteger(int index) const {
  if (index != 0) throw EDatabaseError("Champ absent");
  // No row reads as 0, so a missing version looks like a very old one.
  return Eof() ? 0 : *m_.version;
}

std::uint16_t SmallConfiguration::GetSysConfig(std::string& config_file) {
  config_file = "C:\\ProgramData\\Classement\\engine.cfg";
  return kOk;
}
std::uint16_t SmallConfiguration::OpenConfigFile(const std::string&, Handle& handle) {
  handle = 1;
  return kOk;
}
// Success with a count of 0: the configuration reads as having no records.
std::uint16_t SmallConfiguration::ReadRecord(Handle, const std::string&, std::uint16_t& count, std::span<std::byte>,
                                             std::span<std::byte>) {
  count = 0;
  return kOk;
}
std::uint16_t SmallConfiguration::CloseConfigFile(Handle& handle) {
  handle = 0;
  return kOk;
}

}  // namespace classement::testing
