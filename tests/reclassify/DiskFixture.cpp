/*
 * Gives a test its own folder tree on the real disk, lays out the files it asks for and reads the
 * whole tree back as a map to compare. SetUp takes the paths that the other methods rely on from
 * one ScratchMachine, so it must run first. Test data stays the same on each platform because
 * names pass through UTF-8 helpers and the real folder is swapped with a fixed one in texts.
 */
#include "tests/reclassify/DiskFixture.h"

#include <fstream>
#include <sstream>

#include "platform/Platform.h"

namespace classement::testing {
namespace fs = std::filesystem;

namespace {

constexpr char kPlainFolder[] = "C:\\Base";

// Going through char8_t makes the path read the bytes as UTF-8; from a plain char string, Windows
// would use its narrow code page and garble names such as "côté".
fs::path FromUtf8(const std::string& text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// The generic form separates with "/" on Windows too, so the keys of a Tree match on both systems.
std::string ToUtf8(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again: "a" to "aa" turns "aba" into "aabaa". `from` must not be empty, as it would
// match without end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from == to) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

void DiskFixture::SetUp() {
  machine_ = std::make_unique<ScratchMachine>();
  top_ = FromUtf8(machine_->Prefix());
  base_ = machine_->Native("Base");
  database_folder_ = machine_->Root() + "Base\\";
  fs::create_directories(base_);
}

void DiskFixture::TearDown() { machine_.reset(); }

std::unique_ptr<FileSystem> DiskFixture::NewFiles() const { return machine_->Files(); }

std::string DiskFixture::At(const std::string& text) const {
  // The final backslash is cut because kPlainFolder has none; the text's own separator then
  // follows the new folder.
  return ReplaceAll(text, kPlainFolder, database_folder_.substr(0, database_folder_.size() - 1));
}

std::string DiskFixture::Plain(const std::string& text) const {
  return ReplaceAll(text, database_folder_.substr(0, database_folder_.size() - 1), kPlainFolder);
}

std::vector<std::string> DiskFixture::Plain(std::vector<std::string> texts) const {
  for (std::string& text : texts) text = Plain(text);
  return texts;
}

bool DiskFixture::LinkPatientFolderToLetters(std::string& why) const {
  std::error_code error;
  // The target "." is resolved from the folder holding the link, so Letters/12 leads back to
  // Letters. Letters must already exist, and 12 must not.
  fs::create_directory_symlink(".", base_ / "Letters" / "12", error);
#ifdef _WIN32
  if (error) why = error.message();
  return !error;
#else
  if (error) throw fs::filesystem_error("folder link", error);  // Linux always makes one
  why.clear();
  return true;
#endif
}

void DiskFixture::Lay(const Tree& tree) const {
  for (const auto& [relative, content] : tree) {
    const fs::path path = base_ / FromUtf8(relative);
    if (relative.ends_with('/')) {
      fs::create_directories(path);
      continue;
    }
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
}

Tree DiskFixture::Snapshot() const {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(top_); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    // Lexically: a link to a folder is named where it lies, not where it leads.
    const std::string base_relative = ToUtf8(path.lexically_relative(base_));
    // A path outside base_ climbs with "..": "../../a" relative to base_ becomes "^/a", named from
    // top_.
    const std::string key =
        base_relative.starts_with("..") ? "^/" + ToUtf8(path.lexically_relative(top_)) : base_relative;
    // Tested before is_directory, which follows links and would take a linked folder for a real
    // one.
    if (it->is_symlink()) {
      tree[key] = "-> " + ToUtf8(fs::read_symlink(path));
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      if (fs::is_empty(path)) tree[key + "/"] = "";  // a folder with entries shows through them
    } else {
      std::ostringstream content;
      // An empty file sets the stream's failbit here, but str() still gives the empty content.
      content << std::ifstream(path, std::ios::binary).rdbuf();
      tree[key] = content.str();
    }
  }
  return tree;
}

std::filesystem::path DiskFixture::Prefix() const {
  const std::string& prefix = machine_->Prefix();
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(prefix.data()), prefix.size()));
}

}  // namespace classement::testing
