// Settings files: what reads back, what a write leaves in the file, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/Errors.h"
#include "platform/Platform.h"
#include "platform/IniSettingsFile.h"
#include "platform/text/TextCodec.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/support/TempPrefix.h"

namespace classement {
namespace {

using platform_text::EncodeText;
using platform_text::Encoding;

// These tests pin down settings files at two levels: the integer parser alone, then whole files
// opened by native path or by Windows path. Most work from tables whose rows give the bytes on
// disk, a section, a key and the expected outcome. The helper here builds the UTF-16LE rows by
// putting the two signature bytes before the encoded text, so inputs and expected outputs are made
// alike. Each file object stays open while the test rewrites the file under it, so a read or write
// has to go back to the disk. Failed writes must throw and leave what was there untouched.
std::string Utf16(const std::string& utf8) { return "\xFF\xFE" + EncodeText(utf8, Encoding::kUtf16Le); }

// The whole text must be one number that fits a signed 32-bit int. Hex is held to the same range
// as decimal: 0x7FFFFFFF passes, while 0x80000000 is refused and not wrapped to a negative number.
TEST(SettingsInteger, AcceptsDecimalAndTheThreeHexFormsOnly) {
  const struct {
    const char* text;
    // No value means the text is refused, which keeps a refusal distinct from any number. A
    // leading zero does not mean octal: "007" gives 7. The lowest int is written as -2147483647 -
    // 1 because the literal 2147483648 does not fit an int.
    std::optional<int> value;
  } cases[] = {
      {"12", 12},           {"007", 7},           {"-1", -1},          {"+5", 5},
      {"0x1F", 31},         {"0X1f", 31},         {"$10", 16},         {"-$10", -16},
      {"-0x1", -1},         {"2147483647", 2147483647},                {"-2147483648", -2147483647 - 1},
      {"0x7FFFFFFF", 2147483647},                 {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},              {"0x80000000", std::nullopt},
      {"0xFFFFFFFFFFFFFFFFFFFF", std::nullopt},   {"99999999999999999999", std::nullopt},
      {"", std::nullopt},   {"0x", std::nullopt}, {"$", std::nullopt}, {"-", std::nullopt},
      {"12abc", std::nullopt},                    {"1 2", std::nullopt}, {"abc", std::nullopt},
      {"0x1G", std::nullopt},                     {"1.5", std::nullopt}, {"1e3", std::nullopt},
      {"x1", std::nullopt}, {"--1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseSettingsInteger(c.text), c.value);
  }
}

// One file content and one key, read both as text and as a number.
struct ReadCase {
  const char* what;
  std::string bytes;
  const char* section;
  const char* key;
  // An empty or blank value counts as missing: "Alias=   " trims to nothing and gives "FB".
  std::string text;  // ReadString with fallback "FB"
  // The number falls back on its own: "DBType=Paradox" still reads as text, but as a number gives
  // -7, as does 4294967296, which is out of range.
  int number;        // ReadInteger with fallback -7
};

TEST(SettingsFileRead, ReadsEveryEncodingAndFallsBackOnWhatIsNotThere) {
  // Text comes back as UTF-8 whatever the file's encoding. The literal "\xe9""es" is split because
  // a hex escape would otherwise swallow the "e" that follows.
  const ReadCase cases[] = {
      {"ANSI", "[Database]\r\nServer=C:\\Quorvane\\Base\r\n", "Database", "Server", "C:\\Quorvane\\Base", -7},
      {"names in any case, blanks trimmed", "[DATABASE]\r\n  server =  X y \r\n", "Database", "Server", "X y", -7},
      {"ANSI accents", "[Database]\r\nServer=D:\\Donn\xe9""es \x80\r\n", "Database", "Server", "D:\\Données €", -7},
      {"UTF-8 without signature", "[Database]\nServer=D:\\Données\n", "Database", "Server", "D:\\Données", -7},
      {"UTF-8 with signature", "\xEF\xBB\xBF[Database]\r\nServer=Été\r\n", "database", "SERVER", "Été", -7},
      {"UTF-16LE", Utf16("[DBKERNEL]\r\nDBType=1\r\nAlias=Σοφία\r\n"), "DBKERNEL", "Alias", "Σοφία", -7},
      {"UTF-16LE number", Utf16("[DBKERNEL]\r\nDBType=0x1\r\n"), "DBKERNEL", "DBType", "0x1", 1},
      {"accented section name", "[Données]\nClé=3\n", "DONNÉES", "CLÉ", "3", 3},
      {"missing section", "[Other]\r\nServer=x\r\n", "Database", "Server", "FB", -7},
      {"missing key", "[Database]\r\nPath=x\r\n", "Database", "Server", "FB", -7},
      {"empty value", "[DBKERNEL]\r\nAlias=\r\n", "DBKERNEL", "Alias", "FB", -7},
      {"blank value", "[DBKERNEL]\r\nAlias=   \r\n", "DBKERNEL", "Alias", "FB", -7},
      {"key in another section", "[A]\r\nk=1\r\n[B]\r\nj=2\r\n", "B", "k", "FB", -7},
      {"key before any section", "k=1\r\n[A]\r\nj=2\r\n", "A", "k", "FB", -7},
      {"commented out", "[A]\r\n;k=1\r\n# k=2\r\n", "A", "k", "FB", -7},
      {"first of two keys", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "1", 1},
      {"first of two sections", "[A]\r\nk=1\r\n[a]\r\nk=2\r\n", "A", "k", "1", 1},
      {"quoted value", "[A]\r\nk=\"0x10\"\r\n", "A", "k", "0x10", 16},
      {"junk number", "[DBKERNEL]\r\nDBType=Paradox\r\n", "DBKERNEL", "DBType", "Paradox", -7},
      {"hex with dollar", "[A]\nk=$ff\n", "A", "k", "$ff", 255},
      {"out of range", "[A]\nk=4294967296\n", "A", "k", "4294967296", -7},
      {"no final line ending", "[A]\nk=5", "A", "k", "5", 5},
      {"value holding =", "[A]\nk=a=b\n", "A", "k", "a=b", -7},
      {"empty file", "", "A", "k", "FB", -7},
  };
  testing::TempPrefix prefix;
  const std::string native = prefix.Native("settings.ini");
  // Opened once, before any row is written. An object that kept the content of its first read
  // would answer later rows with old values.
  auto file = OpenSettingsFileAt(native);
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    prefix.Write("settings.ini", c.bytes);
    EXPECT_EQ(file->ReadString(c.section, c.key, "FB"), c.text);
    EXPECT_EQ(file->ReadInteger(c.section, c.key, -7), c.number);
  }
}

struct WriteCase {
  const char* what;
  // Empty stands for no file at all, not for a file of zero length.
  std::string before;
  const char* section;
  const char* key;
  int value;
  std::string after;
};

// What precedes the equals sign stays and the blanks around the old value go: "  initbdesettings =
// -1 " becomes "  initbdesettings =0". A new key goes before the blank lines that end its section.
// Added lines take the file's own ending, or CRLF in a new file. Bytes such as \x81, which have no
// character in Windows-1252, must survive, so other lines cannot simply be decoded and encoded
// again.
TEST(SettingsFileWrite, ChangesOneLineAndKeepsEveryOtherByte) {
  const WriteCase cases[] = {
      {"in place, CRLF", "; note\r\n[Troubles]\r\nInitBDESettings=-1\r\nOther=x\r\n", "Troubles", "InitBDESettings", 0,
       "; note\r\n[Troubles]\r\nInitBDESettings=0\r\nOther=x\r\n"},
      {"in place, other case and blanks", "[TROUBLES]\r\n  initbdesettings = -1 \r\n", "Troubles", "InitBDESettings", 0,
       "[TROUBLES]\r\n  initbdesettings =0\r\n"},
      {"key added at the end of its section", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "a", "z", 5,
       "[A]\r\nx=1\r\nz=5\r\n\r\n[B]\r\ny=2\r\n"},
      {"section added, LF, no final line ending", "[A]\nx=1", "Troubles", "InitBDESettings", 0,
       "[A]\nx=1\n[Troubles]\nInitBDESettings=0\n"},
      {"new file", "", "Troubles", "InitBDESettings", 0, "[Troubles]\r\nInitBDESettings=0\r\n"},
      {"ANSI bytes kept", "[A]\r\nname=Donn\xe9""es\x81\x9d\r\nx=1\r\n", "A", "x", -42,
       "[A]\r\nname=Donn\xe9""es\x81\x9d\r\nx=-42\r\n"},
      {"UTF-8 signature kept", "\xEF\xBB\xBF[A]\nnom=Été\nx=1\n", "A", "x", 2, "\xEF\xBB\xBF[A]\nnom=Été\nx=2\n"},
      {"UTF-16LE kept", Utf16("[A]\r\nnom=Été\r\nx=1\r\n"), "A", "x", 2, Utf16("[A]\r\nnom=Été\r\nx=2\r\n")},
      {"UTF-16LE key added", Utf16("[A]\r\nnom=Été"), "A", "x", 2, Utf16("[A]\r\nnom=Été\r\nx=2\r\n")},
      {"mixed endings kept", "[A]\nx=1\r\ny=2\n", "A", "y", 3, "[A]\nx=1\r\ny=3\n"},
      {"only the first of two keys", "[A]\r\nx=1\r\nX=1\r\n", "A", "x", 9, "[A]\r\nx=9\r\nX=1\r\n"},
      {"value holding =", "[A]\r\nx=a=b\r\n", "A", "x", 1, "[A]\r\nx=1\r\n"},
  };
  testing::TempPrefix prefix;
  auto file = OpenSettingsFileAt(prefix.Native("VANTROPE.VER"));
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous row's file, so a row with no starting content really begins without
    // one. Removing a missing file is no error, which covers the first row.
    std::filesystem::remove(prefix.Native("VANTROPE.VER"));
    if (!c.before.empty()) prefix.Write("VANTROPE.VER", c.before);
    file->WriteInteger(c.section, c.key, c.value);
    EXPECT_EQ(prefix.Read("VANTROPE.VER"), c.after);
    // The fallback 12345 is no row's value, so a key that is not found cannot pass for a good
    // read.
    EXPECT_EQ(file->ReadInteger(c.section, c.key, 12345), c.value);
    EXPECT_EQ(prefix.Names(""), std::vector<std::string>{"VANTROPE.VER"});  // no temporary left
  }
}

TEST(SettingsFileWrite, KeepsThePermissionsOfTheFileItReplaces) {
  testing::TempPrefix prefix;
  prefix.Write("s.ini", "[A]\nx=1\n");
  // A replacement file created with default permissions would be unlikely to get 0640, so the
  // check shows that the mode was carried over.
  ASSERT_EQ(chmod(prefix.Native("s.ini").c_str(), 0640), 0);
  OpenSettingsFileAt(prefix.Native("s.ini"))->WriteInteger("A", "x", 2);
  struct stat info {};
  ASSERT_EQ(stat(prefix.Native("s.ini").c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(SettingsFileWrite, AFailedWriteThrowsAndLeavesTheFileWhole) {
  testing::TempPrefix prefix;
  // The filler makes the file 32782 bytes, about four times the limit set below, so the write
  // fails partway. The key stands after the filler, and a file rewritten in place would be left
  // cut short.
  const std::string before = "[A]\r\n; " + std::string(32 * 1024, 'c') + "\r\nx=1\r\n";
  prefix.Write("s.ini", before);
  auto file = OpenSettingsFileAt(prefix.Native("s.ini"));
  {
    // The inner block confines the limit to this one write.
    testing::FileSizeLimit limit(8 * 1024);
    EXPECT_THROW(file->WriteInteger("A", "x", 2), EStoreError);
  }
  EXPECT_EQ(prefix.Read("s.ini"), before);
  // The partly written temporary must be gone too.
  EXPECT_EQ(prefix.Names(""), std::vector<std::string>{"s.ini"});
}

TEST(SettingsFilesByWindowsPath, FindTheFileWhateverTheCaseAndReadItAfresh) {
  testing::TempPrefix prefix;
  prefix.Write("drive_c/Quorvane/Base/Vantrope.ver", "[DBKERNEL]\r\nDBType=1\r\n");
  auto files = NewSettingsFiles(prefix.root());
  // The path differs in case from the names on disk in two folders and the file, so each part has
  // to be matched without regard to case.
  auto file = files->Open(R"(C:\QUORVANE\base\VANTROPE.VER)");
  EXPECT_EQ(file->ReadInteger("DBKERNEL", "DBType", -1), 1);
  prefix.Write("drive_c/Quorvane/Base/Vantrope.ver", "[DBKERNEL]\r\nDBType=0\r\n");
  // Same object, no reopening: the second read must see the new content.
  EXPECT_EQ(file->ReadInteger("DBKERNEL", "DBType", -1), 0);
  file->WriteInteger("Troubles", "InitBDESettings", 0);
  // On a case-sensitive disk, writing under the name as asked would leave a second file,
  // VANTROPE.VER, beside the first.
  EXPECT_EQ(prefix.Names("drive_c/Quorvane/Base"), std::vector<std::string>{"Vantrope.ver"});
  EXPECT_EQ(prefix.Read("drive_c/Quorvane/Base/Vantrope.ver"),
            "[DBKERNEL]\r\nDBType=0\r\n[Troubles]\r\nInitBDESettings=0\r\n");
  // A missing file in an existing folder is created under the name as written.
  auto fresh = files->Open(R"(C:\Quorvane\Base\New.ini)");
  EXPECT_EQ(fresh->ReadString("A", "x", "none"), "none");
  fresh->WriteInteger("A", "x", 1);
  EXPECT_EQ(prefix.Read("drive_c/Quorvane/Base/New.ini"), "[A]\r\nx=1\r\n");
}

TEST(SettingsFilesByWindowsPath, AWriteThatCannotBeDoneThrowsNamingTheFile) {
  testing::TempPrefix prefix;
  // Two names match Twin.ini when case is ignored and neither matches exactly, so there is no
  // telling which is meant. Reads give the fallback although both files hold x, and the write must
  // change neither.
  prefix.Write("drive_c/Base/twin.ini", "[A]\r\nx=1\r\n");
  prefix.Write("drive_c/Base/TWIN.INI", "[A]\r\nx=2\r\n");
  prefix.MakeFolder("drive_c/Base/folder.ini");
  auto files = NewSettingsFiles(prefix.root());
  for (const char* path : {R"(C:\Missing\VANTROPE.VER)", R"(C:\Base\Twin.ini)", R"(C:\Base\folder.ini)",
                           R"(C:\Base\bad|name.ini)"}) {
    SCOPED_TRACE(path);
    // Opening stands outside the try block: none of these paths may fail before the write.
    auto file = files->Open(path);
    EXPECT_EQ(file->ReadInteger("A", "x", -1), -1);  // reads as missing
    try {
      file->WriteInteger("A", "x", 0);
      ADD_FAILURE() << "no error";
    } catch (const EStoreError& error) {
      // The message must hold the Windows path as the caller gave it, not the native one.
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(prefix.Read("drive_c/Base/twin.ini"), "[A]\r\nx=1\r\n");
  EXPECT_EQ(prefix.Read("drive_c/Base/TWIN.INI"), "[A]\r\nx=2\r\n");
  // The failed write must not have created the missing folder on its way.
  EXPECT_FALSE(prefix.Exists("drive_c/Missing"));
}

}  // namespace
}  // namespace classement
