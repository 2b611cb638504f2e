// A throw-away place on the machine of the back end under test, for the contract tests and the
// layers' tests that work on a real disk: a fresh folder named by a Windows path, with native helpers to lay out and inspect files there without
// going through the back end, and a fresh registry key.
//
// On Linux the folder is "C:\" of a fresh prefix, and the registry the prefix's own store. On
// Windows (and under Wine) it is a folder of its own in the temporary folder, unique to the process
// and the test (Wine may hand a new process an earlier one's id), cleared even of read-only files
// when the test ends; the registry key is a key of its own under HKEY_LOCAL_MACHINE\SOFTWARE,
// removed at the end.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/SettingsFile.h"

namespace classement::testing {

class ScratchMachine {
 public:
  ScratchMachine();
  ~ScratchMachine();
  ScratchMachine(const ScratchMachine&) = delete;
  ScratchMachine& operator=(const ScratchMachine&) = delete;

  // The scratch folder as a Windows path ending in "\".
  const std::string& Root() const { return root_; }
  // The same folder as a native path (UTF-8 inside, built from it explicitly), and the prefix the
  // back end is made with (on Windows the scratch folder itself).
  const std::filesystem::path& NativeRoot() const { return native_path_; }
  const std::string& Prefix() const { return prefix_; }
  // A native path below the scratch folder, `relative` with "/" between names, in UTF-8.
  std::filesystem::path Native(const std::string& relative) const;
  // A key path below HKEY_LOCAL_MACHINE that no one else uses, without a trailing "\".
  const std::string& KeyRoot() const { return key_root_; }

  std::unique_ptr<FileSystem> Files() const;
  std::unique_ptr<SettingsFiles> Settings() const;
  std::unique_ptr<Registry> NewRegistry() const;

  // Native helpers; `relative` is a path below the scratch folder with "/" between names, in
  // UTF-8.
  void Write(const std::string& relative, const std::string& content) const;
  void MakeFolder(const std::string& relative) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  std::vector<std::string> Names(const std::string& relative) const;  // sorted
  void MakeReadOnly(const std::string& relative) const;
  // A value that is not text (a number) in a key below KeyRoot().
  void WriteNumberValue(const std::string& key, const std::string& name) const;

  // Whether two names of one folder may differ only by case here (not from inside Wine, whose
  // own calls match names without regard to case).
  bool CanMakeCaseTwins() const;

 private:
  std::string native_root_;  // UTF-8
  std::filesystem::path native_path_;
  std::string prefix_;       // what the back end is made with
  std::string root_;
  std::string key_root_;
};

}  // namespace classement::testing
