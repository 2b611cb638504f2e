// A throw-away emulated machine on the real disk for the connection tests: "C:\" is
// <root>/drive_c/, "D:\" <root>/drive_d/.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace classement::testing {

// Makes a uniquely named temporary folder to stand for a machine's disks and removes it with
// everything in it at the end. The helpers take paths relative to that root, with forward slashes,
// and reach the disk directly, so a test can prepare and check files without the code under test.
class ScratchPrefix {
 public:
  ScratchPrefix() {
    // mkdtemp replaces the six X's in place, so it needs a writable buffer, which afterwards holds
    // the folder's real name.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "classement-connection-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~ScratchPrefix() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  // A copy would remove the same folder a second time, while the other object still uses it.
  ScratchPrefix(const ScratchPrefix&) = delete;
  ScratchPrefix& operator=(const ScratchPrefix&) = delete;

  const std::string& root() const { return root_; }
  std::filesystem::path Native(const std::string& relative) const { return root_ + "/" + relative; }

  void Write(const std::string& relative, const std::string& content) const {
    const auto path = Native(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  void MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(Native(relative));
  }
  // A file that cannot be opened reads as an empty string; use Exists to tell the two apart.
  std::string Read(const std::string& relative) const {
    std::ifstream in(Native(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& relative) const {
    // Does not follow a link, so a link whose target is gone still counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(Native(relative)));
  }
  bool IsFolder(const std::string& relative) const {
    return std::filesystem::is_directory(Native(relative));
  }

 private:
  std::string root_;
};

}  // namespace classement::testing
