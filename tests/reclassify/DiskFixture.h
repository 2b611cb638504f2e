// A practice on the real disk of the back end under test, in the machine's scratch place
// (tests/support/ScratchMachine.h). On Linux the database folder is "C:\Base\" of a fresh prefix
// (<prefix>/drive_c/Base/); on Windows it is a folder "Base" of the scratch folder, named by its own
// Windows path. The cases speak of "C:\Base" on both: At() puts the real folder in a text the test
// hands over, Plain() puts "C:\Base" back in what the code under test says.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "tests/support/ScratchMachine.h"

namespace classement::testing {

// Relative native path ("Letters/12/a.doc", exact case) -> content; an empty folder ends in "/".
using Tree = std::map<std::string, std::string>;

class DiskFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The platform's file system over the scratch place.
  std::unique_ptr<FileSystem> NewFiles() const;

  // The database folder as a Windows path ending in "\" ("C:\Base\" on Linux).
  const std::string& DatabaseFolder() const { return database_folder_; }
  // Every "C:\Base" of `text` turned into the database folder's path, and back.
  std::string At(const std::string& text) const;
  std::string Plain(const std::string& text) const;
  std::vector<std::string> Plain(std::vector<std::string> texts) const;

  std::filesystem::path Base() const { return base_; }
  // The prefix the platform's objects are made with (the utility's own data), as a native path.
  std::filesystem::path Prefix() const;
  // Makes Letters\12 a symbolic link to the letters folder itself. False, with the system's error in
  // `why`, where this system makes no such link (Wine has no symbolic links): the caller skips.
  bool LinkPatientFolderToLetters(std::string& why) const;
  // Lays out files and folders ("x/" is a folder) under Base().
  void Lay(const Tree& tree) const;
  // Every file and empty folder of the scratch place, relative to Base() when inside it, else to
  // the scratch place behind "^/".
  Tree Snapshot() const;

 private:
  std::unique_ptr<ScratchMachine> machine_;
  std::filesystem::path top_;   // what Snapshot walks
  std::filesystem::path base_;
  std::string database_folder_;
};

}  // namespace classement::testing
