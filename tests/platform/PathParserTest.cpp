// A path parsed as a name added to its folder's parse reads exactly as the whole path parsed at once.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/PathParser.h"

namespace classement {
namespace {

using platform_text::ParsedPath;
using platform_text::ParseWindowsPath;
using platform_text::WithName;

const std::string kPrefix = "/prefix";

void ExpectSame(const ParsedPath& got, const ParsedPath& want) {
  EXPECT_EQ(got.valid, want.valid);
  if (!want.valid) return;
  EXPECT_EQ(got.base, want.base);
  EXPECT_EQ(got.names, want.names);
  EXPECT_EQ(got.fixed, want.fixed);
  EXPECT_EQ(got.trailing_separator, want.trailing_separator);
}

TEST(PathParser, ANameAddedToItsFolderReadsAsTheWholePath) {
  const std::string folders[] = {
      "C:", R"(C:\)", R"(c:\Base\Letters)", R"(C:\Base\Letters\12)", R"(D:\a\b\)", R"(\\srv\share)",
      R"(\\srv\share\dossier)", R"(C:\Base\.\Letters)", R"(C:\a\..)",
  };
  const std::string names[] = {
      "lettre.doc", "", ".", "..", "lettre.", "lettre..", "CON", "con.txt", "COM1", "a<b", "a:b",
      "a?", "Données.doc", std::string(255, 'x'), std::string(256, 'x'), "12", " ", "...",
  };
  for (const std::string& folder : folders) {
    const ParsedPath parent = ParseWindowsPath(folder, kPrefix, "");
    ASSERT_TRUE(parent.valid) << folder;
    for (const std::string& name : names) {
      const std::string whole = folder + "\\" + name;
      SCOPED_TRACE(whole);
      ExpectSame(WithName(parent, name), ParseWindowsPath(whole, kPrefix, ""));
    }
  }
}

TEST(PathParser, AnInvalidFolderGivesAnInvalidPath) {
  // "\\srv" alone names no share; the whole path is to be parsed instead.
  const ParsedPath server = ParseWindowsPath(R"(\\srv)", kPrefix, "");
  ASSERT_FALSE(server.valid);
  EXPECT_FALSE(WithName(server, "share").valid);
  EXPECT_TRUE(ParseWindowsPath(R"(\\srv\share)", kPrefix, "").valid);
}

}  // namespace
}  // namespace classement
