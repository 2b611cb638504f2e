/*
 * Checks how aliases are stored, how folders and settings are chosen, and how databases connect
 * and are found by queries. Each test works on its own temporary prefix, and many read the
 * configuration file back as text to see what was really stored. Aliases are added through the
 * session first; a database then resolves its alias and parameters when it connects, and a query
 * looks up a connected database by name when it opens. Failures are judged by a part of their
 * French message, followed in most cases by a check that nothing changed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/Errors.h"
#include "tests/engine/EngineFixture.h"

namespace classement::testing {
namespace {

// Lets a test look at the wording of a refusal. The fallback text contains none of the parts
// searched for, so an action that wrongly succeeds fails the check.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDatabaseError& e) {
    return e.what();
  }
  return "(no error)";
}

class Session : public ::testing::Test {
 protected:
  // Asks the engine each time instead of keeping a reference, because a test may replace f_.engine
  // and a kept reference would then point into the destroyed one.
  db::Session& session() { return f_.engine->DefaultSession(); }
  // The cases' Windows paths as the machine under test names them (TempPrefix::Windows).
  std::string W(const std::string& text) const { return f_.prefix.Windows(text); }
  EngineFixture f_;
};

TEST_F(Session, AliasesPersistAcrossEnginesAndMatchWithoutCase) {
  session().AddStandardAlias("Quorvane_Paradox", "", "Paradox");
  session().AddAlias("Quorvane_SQL", "MSSQL", {"USER NAME=sa", "BLOB SIZE=300", "LANGDRIVER=BLLT1FR0"});
  // A second engine on the same prefix knows only what the first one stored, so the checks below
  // prove that the aliases reached the file.
  f_.engine = f_.NewEngineHere();
  EXPECT_TRUE(session().IsAlias("Quorvane_Paradox"));
  EXPECT_TRUE(session().IsAlias("QUORVANE_SQL"));
  EXPECT_FALSE(session().IsAlias("Quorvane"));
  EXPECT_FALSE(session().IsAlias(""));
  const std::string text = f_.prefix.Read(kConfigNative);
  EXPECT_NE(text.find("BLOB SIZE=300"), std::string::npos);
  EXPECT_NE(text.find("SERVER NAME="), std::string::npos) << "a new alias carries its driver's parameters";
}

TEST_F(Session, AnAliasGetsItsDriverParametersEvenFromAHandEditedConfiguration) {
  // The file is written before the session is first used and has no section for any driver, so the
  // parameters expected below cannot have been copied from it.
  f_.prefix.Write(kConfigNative, "[\\SYSTEM\\INIT\\]\nLANGDRIVER=intl\n");
  session().AddAlias("Quorvane_SQL", "mssql", {"USER NAME=sa"});
  const std::string text = f_.prefix.Read(kConfigNative);
  // The line break is part of each expected text: "SERVER NAME=\n" matches only a parameter that
  // is present with nothing after the equals sign. The driver was given as mssql, yet the stored
  // type is MSSQL.
  for (const char* line : {"SERVER NAME=\n", "DATABASE NAME=\n", "USER NAME=sa\n", "TYPE=MSSQL\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

TEST_F(Session, APasswordLineIsNeverWrittenToTheConfiguration) {
  // Both password values contain the same word, so one search covers the two spellings of the key.
  // The alias is still created: the line is dropped, not refused.
  session().AddAlias("Quorvane_SQL", "MSSQL", {"USER NAME=sa", "PASSWORD=kordal-secret", "password=other-secret"});
  const std::string text = f_.prefix.Read(kConfigNative);
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_TRUE(session().IsAlias("Quorvane_SQL"));
}

TEST_F(Session, RefusedAliasesLeaveTheStoreAsItWas) {
  session().AddStandardAlias("Base", W("C:\\x\\"), "Paradox");
  // Read after one alias has been added, so there is stored content that a refused call could
  // damage.
  const std::string before = f_.prefix.Read(kConfigNative);
  struct Case {
    std::function<void()> action;
    const char* message_part;
  };
  // "BASE" collides with "Base" because alias names ignore case. The file keeps one parameter per
  // line under headings such as [\SYSTEM\INIT\], so a line break in a value, or a backslash or
  // closing bracket in a name, would be confused with that structure.
  const Case cases[] = {
      {[&] { session().AddStandardAlias("BASE", "", "Paradox"); }, "existe déjà"},
      {[&] { session().AddAlias("Other", "ORACLE", {}); }, "ORACLE"},
      {[&] { session().AddStandardAlias("Other", "", "DBASE"); }, "DBASE"},
      {[&] { session().AddAlias("Other", "MSSQL", {"no equals sign"}); }, "no equals sign"},
      {[&] { session().AddAlias("Other", "MSSQL", {"SERVER NAME=two\nlines"}); }, "plusieurs lignes"},
      {[&] { session().AddAlias("Bad\\Name", "MSSQL", {}); }, "Bad\\Name"},
      {[&] { session().AddAlias("Bad]Name", "MSSQL", {}); }, "Bad]Name"},
      {[&] { session().AddAlias("", "MSSQL", {}); }, "invalide"},
  };
  for (const Case& c : cases) {
    const std::string message = MessageOf(c.action);
    EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
  }
  // Compared once after all the refusals, so a single one that wrote something is enough to fail.
  EXPECT_EQ(f_.prefix.Read(kConfigNative), before);
}

TEST_F(Session, FoldersMustExist) {
  EXPECT_EQ(session().PrivateDir(), W("C:\\Program Files\\Classement\\"));
  f_.prefix.MakeFolder("drive_c/Quorvane");
  // The folder was created as Quorvane and is given here in another case: it has to be found all
  // the same, and it is reported back exactly as it was given.
  session().SetPrivateDir(W("c:\\QUORVANE\\"));
  EXPECT_EQ(session().PrivateDir(), W("c:\\QUORVANE\\"));
  // An empty name is refused like a missing folder; it does not reset the setting to its default.
  for (const std::string& missing : {W("C:\\Nowhere\\"), std::string()}) {
    EXPECT_NE(MessageOf([&] { session().SetPrivateDir(missing); }).find("n'existe pas"), std::string::npos);
    EXPECT_NE(MessageOf([&] { session().SetNetFileDir(missing); }).find("n'existe pas"), std::string::npos);
  }
  EXPECT_EQ(session().PrivateDir(), W("c:\\QUORVANE\\")) << "a refused folder changes nothing";
  f_.prefix.Write("drive_c/file.txt", "x");
  EXPECT_THROW(session().SetNetFileDir(W("C:\\file.txt")), EDatabaseError) << "a file is not a folder";
  // The root of the drive is a valid folder; a refusal here would throw and fail the test.
  session().SetNetFileDir(W("C:\\"));
}

// Sets (or, given nullptr, removes) an environment variable. Windows keeps no empty variable:
// setting one to "" removes it, which reads alike here.
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
#endif
}

TEST(EngineSettings, ConfigurationFileComesFromTheEnvironmentWithADefault) {
  SetVariable(db::kConfigFileVariable, nullptr);
  EXPECT_EQ(db::DefaultEngineSettings().config_file, "C:\\ProgramData\\Classement\\engine.cfg");
  // A variable that is set but empty counts as absent and gives the default path, not an empty
  // file name.
  SetVariable(db::kConfigFileVariable, "");
  EXPECT_EQ(db::DefaultEngineSettings().config_file, "C:\\ProgramData\\Classement\\engine.cfg");
  SetVariable(db::kConfigFileVariable, "D:\\e.cfg");
  EXPECT_EQ(db::DefaultEngineSettings().config_file, "D:\\e.cfg");
  // The environment belongs to the whole process, so a value left here would be seen by tests that
  // run later.
  SetVariable(db::kConfigFileVariable, nullptr);
}

class Connecting : public Session {
 protected:
  // Returns the database still unconnected, so the test can set an alias name or watch the
  // connection fail. Only the parameters go through W; the database name is used as given.
  std::unique_ptr<db::Database> Db(const std::string& database_name, std::vector<std::string> params = {}) {
    auto db = f_.engine->NewDatabase();
    db->SetDatabaseName(database_name);
    for (const std::string& p : params) db->AddParam(W(p));
    return db;
  }
};

TEST_F(Connecting, FailuresNameTheirCauseAndLeaveTheDatabaseClosed) {
  f_.prefix.MakeFolder("drive_c/Quorvane/Base");
  session().AddStandardAlias("Quorvane_Paradox", "", "Paradox");
  session().AddStandardAlias("Fixed", W("C:\\Gone\\"), "Paradox");
  struct Case {
    std::string database_name;
    std::vector<std::string> params;
    const char* message_part;
  };
  // The third case has neither a folder in the alias nor a PATH parameter, so the message names
  // the parameter to supply. The last two differ in where the missing folder comes from, the
  // parameter or the alias.
  const Case cases[] = {
      {"Unknown", {}, "Alias inconnu : 'Unknown'"},
      {"", {}, "Aucun alias"},
      {"Quorvane_Paradox", {}, "PATH"},
      {"Quorvane_Paradox", {"PATH=C:\\Quorvane\\Missing\\"}, "C:\\Quorvane\\Missing\\"},
      {"Fixed", {}, "C:\\Gone\\"},
  };
  for (const Case& c : cases) {
    auto db = Db(c.database_name, c.params);
    EXPECT_NE(MessageOf([&] { db->SetConnected(true); }).find(W(c.message_part)), std::string::npos) << c.message_part;
    EXPECT_FALSE(db->Connected());
  }
}

TEST_F(Connecting, ParamsReplaceTheAliasParametersOfTheirNameOnly) {
  f_.prefix.MakeFolder("drive_c/Quorvane/Base");
  session().AddStandardAlias("Quorvane_Paradox", W("C:\\Gone\\"), "Paradox");
  // The alias points to a folder that does not exist, so connecting can succeed only if the
  // lower-case "path" replaces its PATH. The parameter the driver does not know does not prevent
  // the connection.
  auto db = Db("Quorvane_Paradox", {"UNKNOWN=1", "path=C:\\QUORVANE\\Base\\"});
  db->SetConnected(true);
  EXPECT_TRUE(db->Connected());
  db->SetConnected(false);
  db->SetConnected(false);  // disconnecting what is closed does nothing
  EXPECT_FALSE(db->Connected());
  EXPECT_NE(f_.prefix.Read(kConfigNative).find(W("PATH=C:\\Gone\\")), std::string::npos) << "the alias is not rewritten";
}

TEST_F(Connecting, AliasNameTakesPrecedenceAndQueriesFindTheDatabaseByName) {
  f_.prefix.MakeFolder("drive_c/Quorvane/Base");
  session().AddStandardAlias("Real", W("C:\\Quorvane\\Base\\"), "Paradox");
  // "Local" is no alias, so connecting under that name alone would fail as unknown. With the alias
  // name set, "Local" is just the name by which queries find the database.
  auto db = Db("Local");
  db->SetAliasName("Real");
  db->SetConnected(true);
  EXPECT_THROW(db->SetDatabaseName("Other"), EDatabaseError);

  auto query = f_.engine->NewQuery();
  query->AddSql("SELECT * FROM LETTERS");
  query->SetDatabaseName("Nobody");
  EXPECT_NE(MessageOf([&] { query->Open(); }).find("n'est pas connectée"), std::string::npos);
  query->SetDatabaseName("LOCAL");
  // The missing table is the proof wanted here: the query can complain about it only after finding
  // the database, whose name was given in another case.
  EXPECT_NE(MessageOf([&] { query->Open(); }).find(W("Table introuvable : C:\\Quorvane\\Base\\LETTERS.db")),
            std::string::npos);
  EXPECT_FALSE(query->Active());

  auto twin = Db("local");
  twin->SetAliasName("Real");
  EXPECT_NE(MessageOf([&] { twin->SetConnected(true); }).find("déjà ouverte"), std::string::npos);
  // The first database is destroyed while still connected. Until then its name is taken, even for
  // "local" in lower case, and the same connection that was refused above works right after.
  db.reset();
  twin->SetConnected(true) ;
  EXPECT_TRUE(twin->Connected()) << "a destroyed database gives its name back";
}

TEST_F(Connecting, ComponentsMayOutliveTheEngineObject) {
  f_.prefix.MakeFolder("drive_c/Base");
  session().AddStandardAlias("A", W("C:\\Base\\"), "Paradox");
  auto db = Db("A");
  db->SetConnected(true);
  auto query = f_.engine->NewQuery();
  query->SetDatabaseName("A");
  query->AddSql("SELECT * FROM LETTERS");
  // From here on the database and the query have to work without the engine object. The query
  // still reaches the database, since it fails on the table and not on the connection.
  f_.engine.reset();
  EXPECT_NE(MessageOf([&] { query->Open(); }).find("Table introuvable"), std::string::npos);
  db->SetConnected(false);
  db.reset();
  query.reset();
}

TEST_F(Connecting, UnknownLanguageDriverIsReportedAtConnect) {
  f_.prefix.MakeFolder("drive_c/Base");
  // The system entry names a driver that exists and the Paradox entry one that does not. The error
  // quotes the second, so the driver's own entry wins over the system's.
  f_.prefix.Write(kConfigNative, "[\\SYSTEM\\INIT\\]\nLANGDRIVER=DBWINUS0\n[\\DRIVERS\\PARADOX\\INIT\\]\nLANGDRIVER=Klingon\n");
  session().AddStandardAlias("A", W("C:\\Base\\"), "Paradox");
  auto db = Db("A");
  EXPECT_NE(MessageOf([&] { db->SetConnected(true); }).find("Klingon"), std::string::npos);
  // Adding the alias stored the configuration again, so the unknown value has been through a load
  // and a save and must come out unchanged.
  EXPECT_NE(f_.prefix.Read(kConfigNative).find("LANGDRIVER=Klingon"), std::string::npos) << "kept as it is";
}

TEST(Table, NamedAndClosedWithoutEverOpening) {
  // A local fixture gives a fresh prefix without a configuration file, so finding one at the end
  // would mean that the table component had started the engine.
  EngineFixture f;
  auto table = f.engine->NewTable();
  table->SetDatabaseName("Quorvane_Paradox");
  table->Close();
  table->Close();
  EXPECT_FALSE(f.prefix.Exists(kConfigNative)) << "a table component does not start the engine";
}

}  // namespace
}  // namespace classement::testing
