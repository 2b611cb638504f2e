// A small in-memory machine for the window tests and the headless test driver: file system,
// settings files, registry and a database engine whose queries answer from tables set up by the
// test. Every engine call is written to a shared log, so that tests can check the order of calls.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/DatabaseEngine.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/SettingsFile.h"

namespace classement::testing {

class FakeFileSystem : public FileSystem {
 public:
  std::set<std::string> files;    // Windows paths, upper case
  std::set<std::string> folders;  // Windows paths without trailing "\", upper case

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
};

class FakeSettingsFiles : public SettingsFiles {
 public:
  std::unique_ptr<SettingsFile> Open(const std::string& path) override;
};

class FakeRegistry : public Registry {
 public:
  std::unique_ptr<RegistryKey> OpenKey(const std::string& path, bool create) override;
};

// What the fake engine's queries return: rows of column name → text value, by the first word after
// FROM in the query text.
struct FakeDatabaseContent {
  std::map<std::string, std::vector<std::map<std::string, std::string>>> tables;
  std::string connect_error;  // when not empty, connecting throws it
  std::vector<std::string> log;
};

class FakeEngine : public db::Engine {
 public:
  explicit FakeEngine(FakeDatabaseContent& content);
  ~FakeEngine() override;
  db::Session& DefaultSession() override;
  std::unique_ptr<db::Database> NewDatabase() override;
  std::unique_ptr<db::Query> NewQuery() override;
  std::unique_ptr<db::Table> NewTable() override;
  db::EngineConfiguration& Configuration() override;

 private:
  class FakeSession;
  class FakeConfiguration;
  FakeDatabaseContent& content_;
  std::unique_ptr<FakeSession> session_;
  std::unique_ptr<FakeConfiguration> configuration_;
};

}  // namespace classement::testing
