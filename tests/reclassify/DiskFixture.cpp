#include "tests/reclassify/DiskFixture.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "platform/Platform.h"

namespace classement::testing {
namespace fs = std::filesystem;

void DiskFixture::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "classement-reclassify-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  prefix_ = pattern;
  fs::create_directories(Base());
}

void DiskFixture::TearDown() {
  std::error_code ignored;
  fs::remove_all(prefix_, ignored);
}

std::unique_ptr<FileSystem> DiskFixture::NewFiles() const {
  return NewFileSystem(prefix_.string());
}

void DiskFixture::Lay(const Tree& tree) const {
  for (const auto& [relative, content] : tree) {
    const fs::path path = Base() / relative;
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
  for (auto it = fs::recursive_directory_iterator(prefix_); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& path = it->path();
    // Lexically: a link to a folder is named where it lies, not where it leads.
    const std::string base_relative = path.lexically_relative(Base()).generic_string();
    const std::string key =
        base_relative.starts_with("..") ? "^/" + path.lexically_relative(prefix_).generic_string()
                                        : base_relative;
    if (it->is_symlink()) {
      tree[key] = "-> " + fs::read_symlink(path).string();
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      if (fs::is_empty(path)) tree[key + "/"] = "";  // a folder with entries shows through them
    } else {
      std::ostringstream content;
      content << std::ifstream(path, std::ios::binary).rdbuf();
      tree[key] = content.str();
    }
  }
  return tree;
}

}  // namespace classement::testing
