// A small machine for the discovery tests, in memory: which files exist, the settings files'
// values, the registry's keys, the engine session's folders, and a database whose VERSION query
// answers what the test says. Every change the discovery makes is written to one log, in order.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "discovery/DiscoveryWindow.h"
#include "platform/DatabaseEngine.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/SettingsFile.h"

namespace classement::testing {

struct SmallMachine {
  std::set<std::string> files;  // Windows paths, matched without regard to case
  // Settings files by path, then "Section/Key" -> value; names matched without regard to case.
  std::map<std::string, std::map<std::string, std::string>> settings;
  // Registry keys by path (without the leading "\"), then value name -> text.
  std::map<std::string, std::map<std::string, std::string>> registry;
  std::string private_dir;
  std::optional<int> version = 430;  // the DATABASE row of VERSION; nullopt: no such row
  std::string connect_error;         // when not empty, connecting throws it
  std::string query_error;           // when not empty, opening the query throws it
  std::vector<std::string> log;
  std::vector<std::string> settings_read;  // the settings files opened, in order
};

// The machine's objects, each an implementation of the platform interface it names.
class SmallFiles : public FileSystem {
 public:
  explicit SmallFiles(SmallMachine& m) : m_(m) {}
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  Status CreateFolder(const std::string& path) override;
  Status ForceFolders(const std::string& path) override;
  Status CopyFile(const std::string& from, const std::string& to) override;
  Status MoveFile(const std::string& from, const std::string& to) override;
  Status DeleteFile(const std::string& path) override;
  Status RenameFile(const std::string& path, const std::string& new_name) override;
  Status RemoveEmptyFolder(const std::string& path) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  std::optional<std::string> NativePathOfFile(const std::string& path) override;
  std::optional<std::string> NativePathOfFolder(const std::string& path) override;

 private:
  SmallMachine& m_;
};

class SmallSettings : public SettingsFiles {
 public:
  explicit SmallSettings(SmallMachine& m) : m_(m) {}
  std::unique_ptr<SettingsFile> Open(const std::string& path) override;

 private:
  SmallMachine& m_;
};

class SmallRegistry : public Registry {
 public:
  explicit SmallRegistry(SmallMachine& m) : m_(m) {}
  std::unique_ptr<RegistryKey> OpenKey(const std::string& path, bool create) override;

 private:
  SmallMachine& m_;
};

class SmallSession : public db::Session {
 public:
  explicit SmallSession(SmallMachine& m) : m_(m) {}
  bool IsAlias(const std::string& name) override;
  void AddStandardAlias(const std::string& name, const std::string& path, const std::string& driver) override;
  void AddAlias(const std::string& name, const std::string& driver, const std::vector<std::string>& lines) override;
  std::string PrivateDir() override { return m_.private_dir; }
  void SetPrivateDir(const std::string& folder) override;
  void SetNetFileDir(const std::string& folder) override;

 private:
  SmallMachine& m_;
};

class SmallDatabase : public db::Database {
 public:
  explicit SmallDatabase(SmallMachine& m) : m_(m) {}
  void ClearParams() override { params_.clear(); }
  void AddParam(const std::string& line) override { params_.push_back(line); }
  const std::vector<std::string>& Params() const override { return params_; }
  void SetAliasName(const std::string& name) override { alias_ = name; }
  std::string AliasName() const override { return alias_; }
  void SetDatabaseName(const std::string& name) override { name_ = name; }
  std::string DatabaseName() const override { return name_; }
  bool Connected() const override { return connected_; }
  void SetConnected(bool connected) override;
  bool LinkLost() const override { return false; }

 private:
  SmallMachine& m_;
  std::vector<std::string> params_;
  std::string alias_, name_;
  bool connected_ = false;
};

// Answers the VERSION query only.
class SmallQuery : public db::Query {
 public:
  explicit SmallQuery(SmallMachine& m) : m_(m) {}
  void SetDatabaseName(const std::string& name) override { name_ = name; }
  void ClearSql() override { sql_.clear(); }
  void AddSql(const std::string& line) override { sql_ += line; }
  void Open() override;
  void Close() override { open_ = false; }
  bool Active() const override { return open_; }
  std::int64_t RecordCount() override { return open_ && m_.version ? 1 : 0; }
  bool Eof() const override { return !open_ || !m_.version; }
  void Next() override {}
  int FieldIndex(std::string_view name) const override { return open_ && name == "VERSION" ? 0 : -1; }
  std::string AsString(int index) const override;
  std::int32_t AsInteger(int index) const override;

 private:
  SmallMachine& m_;
  std::string name_, sql_;
  bool open_ = false;
};

class SmallConfiguration : public db::EngineConfiguration {
 public:
  std::uint16_t GetSysConfig(std::string& config_file) override;
  std::uint16_t Init() override { return kOk; }
  std::uint16_t Exit() override { return kOk; }
  std::uint16_t OpenConfigFile(const std::string&, Handle& handle) override;
  std::uint16_t ReadRecord(Handle, const std::string&, std::uint16_t& count, std::span<std::byte>,
                           std::span<std::byte>) override;
  std::uint16_t WriteRecord(Handle, const std::string&, std::uint16_t, std::span<const std::byte>,
                            std::span<const std::byte>) override {
    return kOk;
  }
  std::uint16_t CloseConfigFile(Handle& handle) override;
};

class SmallWindow : public DiscoveryWindow {
 public:
  explicit SmallWindow(SmallMachine& m) : m_(m) {}
  std::string caption = "Sélectionner la base";
  std::string status;
  bool prompt_visible = false;
  OpenDialogSettings dialog{"Vantrope.ver", "Base Quorvane|vantrope.ver", "C:\\Quorvane\\Base"};
  std::string version_text;

  std::string SourceCaption() const override { return caption; }
  void SetSourceCaption(const std::string& text) override { caption = text; }
  void SetStatusText(const std::string& text) override { status = text; }
  void SetPromptVisible(bool visible) override { prompt_visible = visible; }
  OpenDialogSettings& OpenDialog() override { return dialog; }
  void SetDatabaseVersionText(const std::string& text) override { version_text = text; }
  void Advance() override { m_.log.push_back("advance"); }
  void ProcessMessages() override {}
  void Terminate() override { m_.log.push_back("terminate"); }

 private:
  SmallMachine& m_;
};

}  // namespace classement::testing
