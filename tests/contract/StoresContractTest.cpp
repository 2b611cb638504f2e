// The registry and the settings files checked on the back end of this build, the same checks on
// Linux (the prefix's store) and on Windows (the real HKEY_LOCAL_MACHINE, a key of the test's own).
#include <gtest/gtest.h>

#include <string>

#include "platform/Errors.h"
#include "platform/Registry.h"
#include "platform/SettingsFile.h"
#include "tests/support/ScratchMachine.h"

namespace classement {
namespace {

// The order is absent, created, reopened: the key must not exist before the first creating call,
// and the values are read back at the end through another registry object and another spelling of
// the path.
TEST(RegistryContract, KeysAreCreatedOnlyWhenAskedAndTextValuesReadBack) {
  testing::ScratchMachine scratch;
  auto registry = scratch.NewRegistry();
  const std::string key = scratch.KeyRoot() + R"(\App Paths\Vantrope.exe)";
  EXPECT_EQ(registry->OpenKey(key, false), nullptr);
  {
    // A leading backslash names the same key, since the later lookup finds it by the path without
    // one.
    auto created = registry->OpenKey("\\" + key, true);
    ASSERT_NE(created, nullptr);
    created->WriteString("", R"(C:\Quorvane\Vantrope.exe)");
    created->WriteString("Path", R"(C:\Quorvane\)");
    // The second write to one name replaces the first, and the accented folder checks that text
    // outside ASCII comes back unchanged.
    created->WriteString("Path", R"(D:\Cabinet Médical\Été\)");
    EXPECT_EQ(created->ReadString("Absent"), "");
  }
  std::string upper = key;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  auto again = scratch.NewRegistry()->OpenKey(upper, false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ReadString(""), R"(C:\Quorvane\Vantrope.exe)");
  EXPECT_EQ(again->ReadString("PATH"), R"(D:\Cabinet Médical\Été\)");
}

TEST(RegistryContract, AValueThatIsNotTextIsAnError) {
  testing::ScratchMachine scratch;
  scratch.WriteNumberValue("Numbers", "Flags");
  auto key = scratch.NewRegistry()->OpenKey(scratch.KeyRoot() + R"(\Numbers)", false);
  ASSERT_NE(key, nullptr);
  EXPECT_THROW(key->ReadString("Flags"), EStoreError);
}

TEST(SettingsContract, FilesAreFoundWhateverTheCaseReadAfreshAndWrittenInPlace) {
  testing::ScratchMachine scratch;
  scratch.Write("Cabinet Médical/Base/Vantrope.ver", "[DBKERNEL]\r\nDBType=1\r\nAlias=Été\r\n");
  auto files = scratch.Settings();
  auto file = files->Open(scratch.Root() + R"(CABINET MÉDICAL\base\VANTROPE.VER)");
  EXPECT_EQ(file->ReadInteger("dbkernel", "DBTYPE", -1), 1);
  EXPECT_EQ(file->ReadString("DBKERNEL", "Alias", ""), "Été");
  // The file is rewritten behind the open object, which must read the disk again: 0x10 is taken as
  // hexadecimal, hence 16.
  scratch.Write("Cabinet Médical/Base/Vantrope.ver", "[DBKERNEL]\r\nDBType=0x10\r\n");
  EXPECT_EQ(file->ReadInteger("DBKERNEL", "DBType", -1), 16);
  file->WriteInteger("Troubles", "InitBDESettings", 0);
  // The object was opened under another letter case, so a write that created its own spelling
  // would show here as a second name.
  EXPECT_EQ(scratch.Names("Cabinet Médical/Base"), std::vector<std::string>{"Vantrope.ver"});
  EXPECT_EQ(scratch.Read("Cabinet Médical/Base/Vantrope.ver"),
            "[DBKERNEL]\r\nDBType=0x10\r\n[Troubles]\r\nInitBDESettings=0\r\n");
  // Opening a file that does not exist is no error: reads give the fallback and the first write
  // creates it.
  auto fresh = files->Open(scratch.Root() + R"(Cabinet Médical\Base\New.ini)");
  EXPECT_EQ(fresh->ReadString("A", "x", "none"), "none");
  fresh->WriteInteger("A", "x", 1);
  EXPECT_EQ(scratch.Read("Cabinet Médical/Base/New.ini"), "[A]\r\nx=1\r\n");
}

TEST(SettingsContract, AWriteThatCannotBeDoneThrowsNamingTheFileAndChangesNothing) {
  testing::ScratchMachine scratch;
  scratch.MakeFolder("Base/folder.ini");
  auto files = scratch.Settings();
  // Three reasons for a write to fail: the folder is absent, a folder has the file's name, and the
  // name holds a character Windows forbids.
  for (const std::string& path : {scratch.Root() + R"(Missing\VANTROPE.VER)", scratch.Root() + R"(Base\folder.ini)",
                                 scratch.Root() + R"(Base\bad|name.ini)"}) {
    SCOPED_TRACE(path);
    auto file = files->Open(path);
    // A read of the same path gives the fallback without throwing; the error belongs to the write.
    EXPECT_EQ(file->ReadInteger("A", "x", -1), -1);
    try {
      file->WriteInteger("A", "x", 0);
      ADD_FAILURE() << "no error";
    } catch (const EStoreError& error) {
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
  }
  EXPECT_FALSE(scratch.Exists("Missing"));
  EXPECT_EQ(scratch.Names("Base"), std::vector<std::string>{"folder.ini"});
}

}  // namespace
}  // namespace classement
