// The registry store: what reads back from an export file and what a write leaves in it.
#include <gtest/gtest.h>

#include <string>

#include "platform/Errors.h"
#include "platform/Platform.h"
#include "platform/text/TextCodec.h"
#include "tests/support/TempPrefix.h"

namespace classement {
namespace {

using platform_text::EncodeText;
using platform_text::Encoding;

// The bytes FF FE are the byte order mark of UTF-16LE; EncodeText's result is appended after it.
std::string Utf16(const std::string& utf8) { return "\xFF\xFE" + EncodeText(utf8, Encoding::kUtf16Le); }

// Keys are written without their root, which is HKEY_LOCAL_MACHINE in the file. The leading
// backslash is optional: other tests open "A" or "SOFTWARE\..." without it.
const char kAppKey[] = R"(\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\Vantrope.exe)";
// The second section sits under another root and has a "Path" of its own, so a lookup that ignored
// the root or ran past its section would show up as "elsewhere".
const std::string kExport =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vantrope.exe]\r\n"
    "@=\"C:\\\\Quorvane\\\\Vantrope.exe\"\r\n"
    "\"Path\"=\"C:\\\\Quorvane\\\\\"\r\n"
    "\"Flags\"=dword:00000001\r\n"
    "\"Expand\"=hex(2):25,00,50,00,41,00,\\\r\n"
    "  54,00,48,00,00,00\r\n"
    "\"Quoted\"=\"un \\\"mot\\\" ici\"\r\n"
    "\"Multi\"=hex(1):61,00,0d,00,0a,00,62,00,00,00\r\n"
    "\"Accent\"=\"Données\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
    "\"Path\"=\"elsewhere\"\r\n";

// kNoKey means OpenKey gives null; kNotText means the value exists but ReadString throws. kAbsent
// is checked like kText, against an empty text: a missing value reads as "" and raises nothing.
enum class Expect { kText, kAbsent, kNotText, kNoKey };
struct ReadCase {
  const char* what;
  std::string file;
  const char* key;
  const char* name;
  Expect expect;
  const char* text;
};

// A key exists as soon as a section lies below it: \SOFTWARE\Microsoft opens although no section
// names it, and its values read as absent. Sections that differ only in case are one key, and the
// last occurrence of a value wins, so "V" gives "two" and not "one". In a REGEDIT4 file the single
// byte E9 is read as é.
TEST(RegistryRead, ReadsTextValuesOfEveryEncodingAndRefusesTheOthers) {
  const ReadCase cases[] = {
      {"default value", kExport, kAppKey, "", Expect::kText, R"(C:\Quorvane\Vantrope.exe)"},
      {"named value", kExport, kAppKey, "Path", Expect::kText, R"(C:\Quorvane\)"},
      {"UTF-16LE export", Utf16(kExport), kAppKey, "Path", Expect::kText, R"(C:\Quorvane\)"},
      {"UTF-16LE accents", Utf16(kExport), kAppKey, "Accent", Expect::kText, "Données"},
      {"UTF-8 accents", kExport, kAppKey, "ACCENT", Expect::kText, "Données"},
      {"names in any case", kExport, R"(software\MICROSOFT\windows\currentversion\app paths\VANTROPE.EXE)", "path",
       Expect::kText, R"(C:\Quorvane\)"},
      {"escaped quotes", kExport, kAppKey, "Quoted", Expect::kText, "un \"mot\" ici"},
      {"text in hex(1)", kExport, kAppKey, "Multi", Expect::kText, "a\r\nb"},
      {"dword", kExport, kAppKey, "Flags", Expect::kNotText, ""},
      {"expandable text with a continuation", kExport, kAppKey, "Expand", Expect::kNotText, ""},
      {"absent value", kExport, kAppKey, "Nothing", Expect::kAbsent, ""},
      {"parent of a section", kExport, R"(\SOFTWARE\Microsoft)", "Path", Expect::kAbsent, ""},
      {"missing key", kExport, R"(\SOFTWARE\Quorvane)", "Path", Expect::kNoKey, ""},
      {"another root is not ours", kExport, R"(\Software\Other)", "Path", Expect::kNoKey, ""},
      {"REGEDIT4 in ANSI", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"Donn\xe9""es\"\r\n", "A", "V",
       Expect::kText, "Données"},
      {"two sections: the last occurrence", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n"
       "\"V\"=\"one\"\n[HKEY_LOCAL_MACHINE\\B]\n[hkey_local_machine\\a]\n\"v\"=\"two\"\n", "A", "V", Expect::kText, "two"},
      {"empty file", "", "A", "V", Expect::kNoKey, ""},
      {"no file", "<none>", "A", "V", Expect::kNoKey, ""},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempPrefix prefix;
    if (c.file != "<none>") prefix.Write("system.reg", c.file);
    auto registry = NewRegistry(prefix.root());
    auto key = registry->OpenKey(c.key, false);
    if (c.expect == Expect::kNoKey) {
      EXPECT_EQ(key, nullptr);
      continue;
    }
    ASSERT_NE(key, nullptr);
    if (c.expect == Expect::kNotText) {
      EXPECT_THROW(key->ReadString(c.name), EStoreError);
    } else {
      EXPECT_EQ(key->ReadString(c.name), c.text);
    }
    EXPECT_EQ(prefix.Read("system.reg"), c.file == "<none>" ? "" : c.file);  // reading changes nothing
  }
}

// Opening without create leaves the disk untouched, even when there is no store yet. With create,
// the first write has to produce the header and the section as well.
TEST(RegistryWrite, CreatesTheKeyOnlyWhenAskedAndWritesAnExportFile) {
  testing::TempPrefix prefix;
  auto registry = NewRegistry(prefix.root());
  EXPECT_EQ(registry->OpenKey(kAppKey, false), nullptr);
  EXPECT_FALSE(prefix.Exists("system.reg"));
  auto key = registry->OpenKey(kAppKey, true);
  ASSERT_NE(key, nullptr);
  key->WriteString("", R"(C:\Quorvane\Vantrope.exe)");
  key->WriteString("Path", R"(C:\Quorvane\)");
  // The second write to "Path" replaces the first in its line; the file below holds one "Path"
  // only.
  key->WriteString("Path", R"(E:\Apps\)");
  EXPECT_EQ(prefix.Read("system.reg"),
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vantrope.exe]\r\n"
            "@=\"C:\\\\Quorvane\\\\Vantrope.exe\"\r\n"
            "\"Path\"=\"E:\\\\Apps\\\\\"\r\n");
  // A new registry object has to read the file, so the values come from the disk and not from the
  // first object's memory. The key is spelled in another case and without the leading backslash.
  auto again = NewRegistry(prefix.root())->OpenKey(R"(SOFTWARE\microsoft\Windows\CurrentVersion\App Paths\vantrope.exe)", false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ReadString(""), R"(C:\Quorvane\Vantrope.exe)");
  EXPECT_EQ(again->ReadString("PATH"), R"(E:\Apps\)");
  EXPECT_EQ(prefix.Names(""), std::vector<std::string>{"system.reg"});  // no temporary left
}

TEST(RegistryWrite, ChangesOneValueAndKeepsTheRestAndTheEncoding) {
  // Differs from kExport in two lines only: the new "Path" and the added "Nouveau". The continued
  // hex data and the other root's section stay byte for byte.
  const std::string after =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vantrope.exe]\r\n"
      "@=\"C:\\\\Quorvane\\\\Vantrope.exe\"\r\n"
      "\"Path\"=\"D:\\\\Q \\\"x\\\"\\\\\"\r\n"
      "\"Flags\"=dword:00000001\r\n"
      "\"Expand\"=hex(2):25,00,50,00,41,00,\\\r\n"
      "  54,00,48,00,00,00\r\n"
      "\"Quoted\"=\"un \\\"mot\\\" ici\"\r\n"
      "\"Multi\"=hex(1):61,00,0d,00,0a,00,62,00,00,00\r\n"
      "\"Accent\"=\"Données\"\r\n"
      "\"Nouveau\"=\"Été\"\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
      "\"Path\"=\"elsewhere\"\r\n";
  // The same expected text serves both rounds, as a store that was UTF-16LE with its mark must be
  // written back that way.
  for (const bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16 ? "UTF-16LE" : "UTF-8");
    testing::TempPrefix prefix;
    prefix.Write("system.reg", utf16 ? Utf16(kExport) : kExport);
    auto key = NewRegistry(prefix.root())->OpenKey(kAppKey, true);
    ASSERT_NE(key, nullptr);
    // "path" finds the existing "Path", which keeps its spelling and its place. Quotes and
    // backslashes in the text are escaped in the file.
    key->WriteString("path", R"(D:\Q "x"\)");
    // A new value goes after the last one of its section, before the blank line; put any later, it
    // would belong to HKEY_CURRENT_USER.
    key->WriteString("Nouveau", "Été");
    EXPECT_EQ(prefix.Read("system.reg"), utf16 ? Utf16(after) : after);
    EXPECT_EQ(key->ReadString("Path"), R"(D:\Q "x"\)");
  }
}

// A quoted value has to stay on one line, so a text with a line break is stored as hex(1), the
// UTF-16LE bytes of the text.
TEST(RegistryWrite, TextWithALineBreakGoesAsHexAndReadsBack) {
  testing::TempPrefix prefix;
  // This store ends its lines with "\n" alone, which the last check depends on.
  prefix.Write("system.reg", "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n\"Z\"=dword:00000002\n");
  auto key = NewRegistry(prefix.root())->OpenKey("A", false);
  ASSERT_NE(key, nullptr);
  const std::string text = "ligne un\r\nligne deux, assez longue pour passer à la ligne";
  key->WriteString("Note", text);
  EXPECT_EQ(key->ReadString("Note"), text);
  EXPECT_THROW(key->ReadString("Z"), EStoreError);
  const std::string file = prefix.Read("system.reg");
  // 6c,00,69,00 are the letters "li" that begin "ligne".
  EXPECT_NE(file.find("\"Note\"=hex(1):6c,00,69,00"), std::string::npos) << file;
  // The text's own "\r" is written as hex digits, so a raw one in the file could only come from a
  // line ending.
  EXPECT_EQ(file.find('\r'), std::string::npos) << "the file's own line endings are kept";
}

// Whether a value goes on past a line ending in "\" depends on its data only: a quoted text never
// does, whatever its name holds. A value added after such a line reads back on its own.
TEST(RegistryWrite, AValueAddedAfterALineEndingInABackslashReadsBackOnItsOwn) {
  // Each entry becomes the last line of section A and ends in a backslash, with or without a line
  // ending after it.
  const char* const last_values[] = {
      "\"=@\"=\"C:\\\r\n",       // quoted text, not closed, with "=" in its name
      "\"a= \"=hex:01,\\\r\n",    // hex data that goes on, "=" in its name
      "@=hex:01,\\",                // hex data that goes on, at the very end of the file
  };
  for (const char* last : last_values) {
    SCOPED_TRACE(last);
    testing::TempPrefix prefix;
    prefix.Write("system.reg", std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n") + last);
    // Were the new line taken as more of the hex data above it, "Path" would be lost. Its own text
    // ends in a backslash too, which is escaped and continues nothing.
    NewRegistry(prefix.root())->OpenKey("A", false)->WriteString("Path", "C:\\Q\\");
    auto again = NewRegistry(prefix.root())->OpenKey("A", false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ReadString("Path"), "C:\\Q\\") << prefix.Read("system.reg");
  }
}

// Refusing the whole file matters most with create set: a store read as empty by mistake would be
// replaced by one new key, and the user's content lost.
TEST(RegistryFailures, AStoreThatCannotBeReadOrWrittenRaisesAndIsLeftAlone) {
  // In order: no header, a section without its closing bracket, a name without its closing quote,
  // a name without quotes, a value without data. The UTF-16 entry gives its length because it
  // contains a zero byte, where a plain literal would end.
  const std::string malformed[] = {
      "not a registry file\r\n",
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\A\r\n",
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"V=\"x\r\n",
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\nV=x\r\n",
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\r\n",
      std::string("\xFF\xFE\x00\xD8", 4),  // UTF-16 with a broken surrogate and no header
      // A value before the header, as long as the header, going on into it.
      "@=hex:01,02,03,04,05,06,07,08,09,a,\\\r\nWindows Registry Editor Version 5.00\r\n",
  };
  for (const std::string& file : malformed) {
    SCOPED_TRACE(file);
    testing::TempPrefix prefix;
    prefix.Write("system.reg", file);
    auto registry = NewRegistry(prefix.root());
    // Both opens go through the same registry object, so the error has to come again the second
    // time and not turn into an empty store.
    for (const bool create : {false, true}) {
      try {
        registry->OpenKey("A", create);
        ADD_FAILURE() << "no error";
      } catch (const EStoreError& error) {
        // The message must name the file, so that the user knows which one to look at.
        EXPECT_NE(std::string(error.what()).find("system.reg"), std::string::npos) << error.what();
      }
    }
    EXPECT_EQ(prefix.Read("system.reg"), file);
  }
  // No place to write the store: a missing prefix folder, or a folder where the file should be.
  testing::TempPrefix prefix;
  // A missing prefix folder reads like a missing store, so a plain open gives null. Creating the
  // key raises at OpenKey already, before any WriteString.
  auto missing = NewRegistry(prefix.Native("absent"));
  EXPECT_EQ(missing->OpenKey("A", false), nullptr);
  EXPECT_THROW(missing->OpenKey("A", true), EStoreError);
  // A folder under the store's name is not an absent store: even opening without create raises.
  prefix.MakeFolder("blocked/system.reg");
  EXPECT_THROW(NewRegistry(prefix.Native("blocked"))->OpenKey("A", false), EStoreError);
}

}  // namespace
}  // namespace classement
