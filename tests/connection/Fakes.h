// Small in-memory stand-ins for the platform and the engine, each recording what was asked of it,
// so that a test can check the order of calls and the calls that were never made.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/DatabaseEngine.h"
#include "platform/FileSystem.h"
#include "platform/SettingsFile.h"

namespace classement::testing {

// Files by Windows path, names matched without regard to case as on Windows.
class FakeFileSystem : public FileSystem {
 public:
  void AddFile(const std::string& path) { files_.insert(Key(path)); }
  bool Has(const std::string& path) const { return files_.count(Key(path)) != 0; }
  bool HasFolder(const std::string& path) const { return folders_.count(Key(path)) != 0; }
  // A file that stays: deleting it fails as a locked or read-only file does on Windows.
  void DenyDelete(const std::string& path) { undeletable_.insert(Key(path)); }
  void ThrowOnDelete(bool yes) { throw_on_delete_ = yes; }
  void FailForceFolders(bool yes) { fail_force_ = yes; }

  const std::vector<std::string>& Deleted() const { return deleted_; }  // attempts, in order
  const std::vector<std::string>& Looked() const { return looked_; }  // FileExists, in order
  const std::vector<std::string>& Forced() const { return forced_; }

  bool FileExists(const std::string& path) override {
    looked_.push_back(path);
    return Has(path);
  }
  bool FolderExists(const std::string& path) override { return HasFolder(path); }
  Status CreateFolder(const std::string& path) override { return Unused(path); }
  Status ForceFolders(const std::string& path) override;
  Status CopyFile(const std::string& from, const std::string&) override { return Unused(from); }
  Status MoveFile(const std::string& from, const std::string&) override { return Unused(from); }
  Status DeleteFile(const std::string& path) override;
  Status RenameFile(const std::string& path, const std::string&) override { return Unused(path); }
  Status RemoveEmptyFolder(const std::string& path) override { return Unused(path); }
  bool SameFile(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> NativePathOfFile(const std::string&) override { return std::nullopt; }
  std::optional<std::string> NativePathOfFolder(const std::string&) override { return std::nullopt; }

 private:
  static std::string Key(const std::string& path);
  static Status Unused(const std::string& path);

  std::set<std::string> files_;
  std::set<std::string> folders_;
  std::set<std::string> undeletable_;
  bool throw_on_delete_ = false;
  bool fail_force_ = false;
  std::vector<std::string> deleted_;
  std::vector<std::string> looked_;
  std::vector<std::string> forced_;
};

// The contents of one settings file: section -> key -> raw text.
struct FakeSettingsData {
  std::map<std::string, std::map<std::string, std::string>> values;  // upper-case names
  std::vector<std::string> writes;  // "section/key=value", in order
  bool fail_writes = false;
  void Set(const std::string& section, const std::string& key, const std::string& value);
  std::optional<std::string> Get(const std::string& section, const std::string& key) const;
};

class FakeSettingsFile : public SettingsFile {
 public:
  explicit FakeSettingsFile(std::shared_ptr<FakeSettingsData> data) : data_(std::move(data)) {}
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& fallback) override;
  int ReadInteger(const std::string& section, const std::string& key, int fallback) override;
  void WriteInteger(const std::string& section, const std::string& key, int value) override;

 private:
  std::shared_ptr<FakeSettingsData> data_;
};

// Files by Windows path; opening one twice reaches the same contents.
class FakeSettingsFiles : public SettingsFiles {
 public:
  std::shared_ptr<FakeSettingsData> Data(const std::string& path);
  std::unique_ptr<SettingsFile> Open(const std::string& path) override;
  const std::vector<std::string>& Opened() const { return opened_; }

 private:
  std::map<std::string, std::shared_ptr<FakeSettingsData>> files_;
  std::vector<std::string> opened_;
};

class FakeSession : public db::Session {
 public:
  struct AliasRecord {
    std::string name, path, driver;
    std::vector<std::string> lines;
  };
  std::vector<AliasRecord> added;          // aliases added through this session, in order
  std::set<std::string> known;             // upper-case names of every alias known
  std::string private_dir;
  std::vector<std::string> private_dir_sets;
  std::vector<std::string> net_file_dir_sets;
  bool fail_private_dir = false;
  bool fail_net_file_dir = false;
  bool fail_add_alias = false;

  bool IsAlias(const std::string& name) override;
  void AddStandardAlias(const std::string& name, const std::string& path,
                        const std::string& default_driver) override;
  void AddAlias(const std::string& name, const std::string& driver,
                const std::vector<std::string>& lines) override;
  std::string PrivateDir() override { return private_dir; }
  void SetPrivateDir(const std::string& folder) override;
  void SetNetFileDir(const std::string& folder) override;
};

class FakeDatabase : public db::Database {
 public:
  void ClearParams() override { params_.clear(); }
  void AddParam(const std::string& line) override { params_.push_back(line); }
  const std::vector<std::string>& Params() const override { return params_; }
  void SetAliasName(const std::string& name) override { alias_name_ = name; }
  std::string AliasName() const override { return alias_name_; }
  void SetDatabaseName(const std::string& name) override { database_name_ = name; }
  std::string DatabaseName() const override { return database_name_; }
  bool Connected() const override { return false; }
  void SetConnected(bool) override {}
  bool LinkLost() const override { return false; }

 private:
  std::vector<std::string> params_;
  std::string alias_name_;
  std::string database_name_;
};

// The engine's configuration file as records of named fields, with a journal of every call.
class FakeEngineConfiguration : public db::EngineConfiguration {
 public:
  static constexpr char kConfigFile[] = "C:\\Program Files\\Common Files\\Engine\\IDAPI.CFG";
  using Record = std::vector<std::pair<std::string, std::string>>;

  bool running = false;
  std::map<std::string, Record> records;  // by path
  std::vector<std::string> journal;
  int open_handles = 0;  // handles not closed yet
  bool refuse_writes = false;
  bool fail_open = false;

  void Set(const std::string& path, const std::string& field, const std::string& value);
  std::optional<std::string> Get(const std::string& path, const std::string& field) const;
  // The journal's "write" entries: "path;field=value" of every field that changed.
  std::vector<std::string> Writes() const;
  // How many records were written back, changed or not.
  int RecordWrites() const;

  std::uint16_t GetSysConfig(std::string& config_file) override;
  std::uint16_t Init() override;
  std::uint16_t Exit() override;
  std::uint16_t OpenConfigFile(const std::string& config_file, Handle& handle) override;
  std::uint16_t ReadRecord(Handle handle, const std::string& path, std::uint16_t& count,
                           std::span<std::byte> descriptors, std::span<std::byte> values) override;
  std::uint16_t WriteRecord(Handle handle, const std::string& path, std::uint16_t count,
                            std::span<const std::byte> descriptors,
                            std::span<const std::byte> values) override;
  std::uint16_t CloseConfigFile(Handle& handle) override;

 private:
  std::set<Handle> handles_;
  Handle next_handle_ = 41;
};

}  // namespace classement::testing
