// A practice on the real disk, in a fresh temporary prefix: "C:\Base\" is <prefix>/drive_c/Base/.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/FileSystem.h"

namespace classement::testing {

// Relative native path ("Letters/12/a.doc", exact case) -> content; an empty folder ends in "/".
using Tree = std::map<std::string, std::string>;

class DiskFixture : public ::testing::Test {
 protected:
  static constexpr const char* kDatabaseFolder = "C:\\Base\\";

  void SetUp() override;
  void TearDown() override;

  // The platform's file system over the prefix.
  std::unique_ptr<FileSystem> NewFiles() const;

  std::filesystem::path Base() const { return prefix_ / "drive_c" / "Base"; }
  std::filesystem::path Prefix() const { return prefix_; }
  // Lays out files and folders ("x/" is a folder) under Base().
  void Lay(const Tree& tree) const;
  // Every file and empty folder under the prefix, relative to Base() when inside it, else to the
  // prefix behind "^/".
  Tree Snapshot() const;

 private:
  std::filesystem::path prefix_;
};

}  // namespace classement::testing
