/*
 * Pins down the text form of the engine configuration: what Parse accepts, what Serialize has to
 * preserve, and which malformed texts and changes raise EDatabaseError. A last test maps language
 * driver names to code pages. The tests work on text in memory, so they need no engine and no
 * prefix.
 */
#include "engine/config/ConfigDocument.h"

#include <gtest/gtest.h>

#include "engine/config/LanguageDrivers.h"
#include "platform/Errors.h"

namespace classement::db {
namespace {

TEST(ConfigDocument, ReadsRecordsAndFieldsInOrderKeepingValuesExactly) {
  // The text mixes a byte order mark, a comment, a blank line and both CRLF and LF endings. NET
  // DIR is split at its first equals sign, so its value keeps the second one and both outer
  // spaces.
  const ConfigDocument d = ConfigDocument::Parse(
      "\xEF\xBB\xBF# comment\r\n[\\SYSTEM\\INIT\\]\r\nLOCAL SHARE=FALSE\r\n\r\nNET DIR= C:\\x=y \n"
      "[\\DRIVERS\\PARADOX\\INIT\\]\nLANGDRIVER=\n",
      "test");
  ASSERT_EQ(d.Records().size(), 2u);
  EXPECT_EQ(d.Records()[0].path, "\\SYSTEM\\INIT\\");
  ASSERT_EQ(d.Records()[0].fields.size(), 2u);
  EXPECT_EQ(d.Records()[0].fields[1].name, "NET DIR");
  EXPECT_EQ(d.Records()[0].fields[1].value, " C:\\x=y ");
  // Record paths are found whatever their case. A field with nothing after its equals sign gives
  // an empty string, which is not the nullopt of an absent field.
  EXPECT_EQ(d.Value("\\drivers\\paradox\\init\\", "LANGDRIVER"), "");
  EXPECT_EQ(d.Value("\\SYSTEM\\INIT\\", "local share"), std::nullopt) << "field names match exactly";
}

TEST(ConfigDocument, SerializedTextReadsBackEqual) {
  ConfigDocument d = ConfigDocument::Defaults();
  d.SetValue("\\DATABASES\\Quorvane_Paradox\\DB OPEN\\", "PATH", "C:\\Quorvane\\Base\\");
  d.SetValue("\\SYSTEM\\INIT\\", "LOCAL SHARE", "TRUE");
  const ConfigDocument back = ConfigDocument::Parse(d.Serialize(), "round trip");
  EXPECT_TRUE(back == d);
  // Equality would also hold if SetValue had changed nothing, so the new value is looked up as
  // well.
  EXPECT_EQ(back.Value("\\SYSTEM\\INIT\\", "LOCAL SHARE"), "TRUE");
}

TEST(ConfigDocument, MalformedTextIsRefusedNamingTheLine) {
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"LANGDRIVER=intl\n", "ligne 1"},                      // field before any record
      {"[\\A\\]\nno equals sign\n", "ligne 2"},
      {"[\\A\\]\n=value\n", "ligne 2"},                       // empty name
      {"[\\A\\]\nX=1\n[\\a\\]\n", "ligne 3"},                 // same path twice, case aside
      {"[\\A\\]\nX=1\nX=2\n", "ligne 3"},                     // same field twice
      {"[\\A\\\n", "ligne 1"},                                // unclosed header
      {"[]\n", "ligne 1"},
      {"[A]\n", "ligne 1"},                                   // a path starts with "\"
  };
  for (const Case& c : cases) {
    try {
      (void)ConfigDocument::Parse(c.text, "engine.cfg");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("engine.cfg"), std::string::npos) << e.what();
    }
  }
}

TEST(ConfigDocument, RefusesWhatCouldNotBeReadBack) {
  ConfigDocument d;
  EXPECT_THROW(d.SetValue("\\A\\", "X", "two\nlines"), EDatabaseError);
  EXPECT_THROW(d.SetValue("\\A\\", "X=Y", "v"), EDatabaseError);
  EXPECT_THROW(d.SetValue("\\A]\\", "X", "v"), EDatabaseError);
  EXPECT_THROW(d.Replace("\\A\\", {{"X", "1"}, {"X", "2"}}), EDatabaseError);
  EXPECT_TRUE(d.Records().empty()) << "a refused change leaves nothing behind";
}

TEST(LanguageDrivers, KnownNamesGiveTheirCodePageAndOthersNone) {
  struct Case {
    const char* name;
    std::optional<int> code_page;
  };
  const Case cases[] = {{"intl", 1252},     {"INTL", 1252},     {"DBWINUS0", 1252}, {"DBWINWE0", 1252},
                        {"BLLT1FR0", 1252}, {"ascii", 437},     {"DB437US0", 437},  {"BLLT1DE0", 850},
                        {"DB850FR0", 850},  {"db852cz0", 852},  {"DB866RU0", 866},  {"", std::nullopt},
                        {"DB437", std::nullopt}, {"klingon", std::nullopt}};
  // Case is ignored but the name must be complete: DB437US0 gives 437, its beginning DB437 gives
  // nullopt.
  for (const Case& c : cases) EXPECT_EQ(LanguageDriverCodePage(c.name), c.code_page) << c.name;
}

}  // namespace
}  // namespace classement::db
