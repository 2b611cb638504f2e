// The windowed reader: ranges inside, across and past the window and the file give the file's own
// bytes or nothing, never bytes from a stale window.
#include <gtest/gtest.h>

#include "engine/paradox/WindowedFile.h"
#include "tests/paradox/TestSupport.h"

namespace classement::paradox {
namespace {

TEST(WindowedFile, RangesGiveTheFileBytesOrNothing) {
  testing::ScratchDir dir;
  std::vector<std::uint8_t> content(600 * 1024 + 7);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  testing::WriteBytes(dir.File("data"), content);
  auto file = WindowedFile::Open(dir.File("data"));
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->Size(), content.size());
  struct Case {
    std::uint64_t offset;
    std::size_t length;
    bool inside;
  } cases[] = {
      {0, 10, true},
      {262140, 10, true},              // across the end of the first window
      {100, 20, true},                 // back before the current window
      {300000, 300000, true},          // longer than a window
      {content.size() - 5, 5, true},
      {content.size(), 0, true},
      {content.size() - 5, 6, false},  // one byte past the end
      {content.size() + 1, 0, false},
      {~std::uint64_t{0} - 3, 8, false},  // offset + length overflows
  };
  for (const auto& c : cases) {
    const std::uint8_t* view = file->View(c.offset, c.length);
    std::vector<std::uint8_t> copy(c.length);
    const bool read = file->ReadAt(c.offset, c.length, copy.data());
    EXPECT_EQ(view != nullptr, c.inside) << c.offset << "+" << c.length;
    EXPECT_EQ(read, c.inside) << c.offset << "+" << c.length;
    if (!c.inside) continue;
    const std::vector<std::uint8_t> expected(content.begin() + static_cast<std::ptrdiff_t>(c.offset),
                                             content.begin() + static_cast<std::ptrdiff_t>(c.offset + c.length));
    EXPECT_EQ(std::vector<std::uint8_t>(view, view + c.length), expected) << c.offset;
    EXPECT_EQ(copy, expected) << c.offset;
  }
}

TEST(WindowedFile, MissingFileOrFolderIsNoFile) {
  testing::ScratchDir dir;
  EXPECT_EQ(WindowedFile::Open(dir.File("absent")), nullptr);
  EXPECT_EQ(WindowedFile::Open(dir.Path().string()), nullptr);
}

}  // namespace
}  // namespace classement::paradox
