// A throw-away emulated machine on the real disk for the tests ("C:\" is <root>/drive_c/, ...),
// with small file helpers. On Windows, a folder of the machine's scratch place laid out alike.
#pragma once

#ifdef _WIN32
#include <cctype>
#include <memory>

#include "tests/support/ScratchMachine.h"
#else
#include <stdlib.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace classement::testing {

class TempPrefix {
 public:
#ifdef _WIN32
  // On Windows there is no prefix: the drives are the real ones. The machine's scratch place stands
  // for it, each "X:\" of the cases being its folder drive_x (Windows() and Plain() below).
  TempPrefix() : scratch_(std::make_unique<ScratchMachine>()), root_(scratch_->Prefix()) {
    windows_root_ = scratch_->Root();
  }
  ~TempPrefix() = default;
#else
  TempPrefix() {
    std::string pattern = (std::filesystem::temp_directory_path() / "classement-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~TempPrefix() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
#endif
  TempPrefix(const TempPrefix&) = delete;
  TempPrefix& operator=(const TempPrefix&) = delete;

  const std::string& root() const { return root_; }
  std::string Native(const std::string& relative) const { return root_ + "/" + relative; }

  // Creates the file (and its folders) under the prefix with that content.
  void Write(const std::string& relative, const std::string& content) const {
    const std::filesystem::path path = Utf8Path(Native(relative));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  void MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(Utf8Path(Native(relative)));
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(Utf8Path(Native(relative)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(Utf8Path(Native(relative))));
  }
  bool IsFolder(const std::string& relative) const {
    return std::filesystem::is_directory(Utf8Path(Native(relative)));
  }
  // The names in a folder, sorted.
  std::vector<std::string> Names(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Utf8Path(Native(relative)))) {
      const std::u8string name = entry.path().filename().u8string();
      names.emplace_back(reinterpret_cast<const char*>(name.data()), name.size());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // A text of the cases with Windows paths ("C:\\Quorvane\\Base\\", "PATH=D:\\x") as the machine
  // under test names them: the text itself on Linux, where drive_c/ of the prefix is "C:\\"; on
  // Windows each drive "X:\\" becomes the folder drive_x of the scratch place.
  std::string Windows(std::string text) const {
#ifdef _WIN32
    for (std::size_t at = 0; at + 2 < text.size(); ++at) {
      const auto letter = static_cast<unsigned char>(text[at]);
      if (!std::isalpha(letter) || text[at + 1] != ':' || text[at + 2] != '\\') continue;
      if (at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1]))) continue;
      const std::string folder = windows_root_ + "drive_" + static_cast<char>(std::tolower(letter));
      text.replace(at, 2, folder);
      at += folder.size();
    }
#endif
    return text;
  }

 private:
  // Native paths are UTF-8 texts; the narrow std::filesystem calls would take the ANSI code page on
  // Windows.
  static std::filesystem::path Utf8Path(const std::string& text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
  }

#ifdef _WIN32
  std::unique_ptr<ScratchMachine> scratch_;
  std::string windows_root_;
#endif
  std::string root_;
};

// Runs in a working folder for the life of the object.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace classement::testing
