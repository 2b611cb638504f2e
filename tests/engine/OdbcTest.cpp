// The SQL Server path through the real ODBC driver manager: SQLite's ODBC driver stands in for
// the server (same calls, a file instead of a server), FreeTDS for the login failures.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/config/ConfigFile.h"
#include "engine/odbc/OdbcConnection.h"
#include "platform/Errors.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/FakeTdsServer.h"

namespace classement::testing {
namespace {

using ::classement::testing::FakeTdsScript;

bool Installed(const char* path) { return std::filesystem::exists(path); }

// Only EDatabaseError is turned into text; another exception fails the test. Without an error the
// result is a fixed text, so a caller that checks a word is absent must also check that an error
// occurred.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDatabaseError& e) {
    return e.what();
  }
  return "(no error)";
}

// A private driver list for the whole test program: the machine's own odbcinst.ini is neither read
// nor needed. The driver manager remembers where it found the list the first time, so the folder
// must stay the same for every test of the process.
const std::string& PrivateOdbcFolder() {
  // The folder is declared before the flag because the flag's initialiser writes into it. Both are
  // static, so the list is written once and the folder lasts until the program ends.
  static const TempPrefix folder;
  static const bool written = [] {
    folder.Write("odbcinst.ini", std::string("[SQLite3]\nDriver=") + CLASSEMENT_SQLITE_ODBC + "\n\n[FreeTDS]\nDriver=" +
                                     CLASSEMENT_TDS_ODBC + "\n");
    ::setenv("ODBCSYSINI", folder.root().c_str(), 1);
    ::setenv("ODBCINSTINI", "odbcinst.ini", 1);
    ::setenv("ODBCINI", folder.Native("odbc.ini").c_str(), 1);
    return true;
  }();
  (void)written;
  return folder.root();
}

// Tests call Sql to fill the SQLite file where they use one, then Configure to write the driver
// settings and the alias, then Connect. Queries are tied to the connection by the alias name
// Quorvane_SQL alone.
class Odbc : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a machine without the drivers or the
    // sqlite3 tool reports skipped tests, not failed ones.
    if (!Installed(CLASSEMENT_SQLITE_ODBC) || !Installed(CLASSEMENT_TDS_ODBC)) GTEST_SKIP() << "ODBC drivers missing";
    if (std::system("command -v sqlite3 >/dev/null") != 0) GTEST_SKIP() << "sqlite3 missing";
    (void)PrivateOdbcFolder();
    database_ = f_.prefix.Native("server/quorvane.sqlite");
    f_.prefix.MakeFolder("server");
  }

  void Sql(const std::string& script) {
    const std::string script_path = f_.prefix.Native("server/script.sql");
    // The stream is a temporary, destroyed at the end of this statement. The script is therefore
    // flushed and closed before sqlite3 reads it.
    std::ofstream(script_path) << script;
    // The paths stand between single quotes for the shell, so they must not contain one. A failed
    // ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_EQ(std::system(("sqlite3 '" + database_ + "' < '" + script_path + "'").c_str()), 0) << script;
  }

  // The engine's MSSQL driver pointed at SQLite (or at FreeTDS with `template_text`).
  void Configure(const std::string& driver, const std::string& template_text, const std::string& setup,
                 const std::string& login_timeout = "15", const std::string& query_timeout = "60") {
    // Starting from the defaults means a second Configure in a test discards the settings and
    // aliases of the first.
    db::ConfigDocument config = db::ConfigDocument::Defaults();
    config.SetValue("\\DRIVERS\\MSSQL\\INIT\\", "ODBC DRIVER", driver);
    config.SetValue("\\DRIVERS\\MSSQL\\INIT\\", "CONNECT TEMPLATE", template_text);
    config.SetValue("\\DRIVERS\\MSSQL\\INIT\\", "SESSION SETUP", setup);
    config.SetValue("\\DRIVERS\\MSSQL\\INIT\\", "LOGIN TIMEOUT", login_timeout);
    config.SetValue("\\DRIVERS\\MSSQL\\INIT\\", "QUERY TIMEOUT", query_timeout);
    // The save replaces the whole file, so it must come before AddAlias; the other way round it
    // would erase the alias.
    db::ConfigFile(*f_.files, db::kDefaultConfigFile).Save(config);
    f_.engine->DefaultSession().AddAlias("Quorvane_SQL", "MSSQL", {"USER NAME=sa", "BLOB SIZE=300", "LANGDRIVER=BLLT1FR0"});
  }

  std::unique_ptr<db::Database> Connect(const std::string& server, const std::string& database,
                                        const std::string& password = "kordal") {
    auto db = f_.engine->NewDatabase();
    db->SetDatabaseName("Quorvane_SQL");
    for (const std::string& line : {std::string("USER NAME=sa"), "PASSWORD=" + password, std::string("BLOB SIZE=300"),
                                    "DATABASE NAME=" + database, "SERVER NAME=" + server}) {
      db->AddParam(line);
    }
    // A failed login or session set-up throws here, so the caller receives no database at all.
    db->SetConnected(true);
    return db;
  }

  EngineFixture f_;
  std::string database_;
};

TEST_F(Odbc, ReadsVersionAndLettersThroughTheDriverManager) {
  // Longer than one read of 1,023 wide characters, with a surrogate pair across the first cut.
  const std::string kLong = std::string(1022, 'x') + "😀" + std::string(2000, 'y');
  // The 1,022 letters and the first half of the emoji fill one read of 1,023 UTF-16 units, and the
  // second half opens the next read. Converting each read to UTF-8 separately would break the
  // character.
  Sql("CREATE TABLE VERSION (MODULE TEXT, VERSION INTEGER);"
      "INSERT INTO VERSION VALUES ('CLIENT', 100), ('DATABASE', 430);"
      "CREATE TABLE LETTERS (LETTERS_ID INTEGER, Patients_ID INTEGER, FileName TEXT, Note REAL);"
      "INSERT INTO LETTERS VALUES (1, 12, 'Lettre à Zoé – 😀.doc', 2.5), (2, NULL, NULL, NULL),"
      " (3, 7, '" + kLong + "', -1);");
  Configure("SQLite3", "DRIVER={DRIVER};DATABASE={DATABASE};", "");
  // The template has no {SERVER} placeholder, so the server name has no effect here.
  auto db = Connect("ignored", database_);
  ASSERT_TRUE(db->Connected());

  auto query = f_.engine->NewQuery();
  query->SetDatabaseName("Quorvane_SQL");
  // SQLite takes a double-quoted name that matches no column as a string, so this statement works
  // without the QUOTED_IDENTIFIER set-up that SQL Server needs.
  query->AddSql("SELECT VERSION FROM VERSION WHERE MODULE = \"DATABASE\"");
  query->Open();
  EXPECT_EQ(query->RecordCount(), 1);
  EXPECT_EQ(query->FieldAsInteger("version"), 430);
  query->Close();

  query->ClearSql();
  query->AddSql("SELECT * FROM LETTERS");
  query->Open();
  EXPECT_EQ(query->RecordCount(), 3);
  struct Expected {
    std::string id, patient, file;
    std::int32_t patient_number;
  };
  // The second row is all NULL after its key: NULL reads as an empty string and as 0, the same as
  // a missing row.
  const Expected rows[] = {{"1", "12", "Lettre à Zoé – 😀.doc", 12}, {"2", "", "", 0}, {"3", "7", kLong, 7}};
  for (const Expected& row : rows) {
    ASSERT_FALSE(query->Eof());
    EXPECT_EQ(query->FieldAsString("LETTERS_ID"), row.id);
    EXPECT_EQ(query->FieldAsString("patients_id"), row.patient);
    EXPECT_EQ(query->FieldAsInteger("Patients_ID"), row.patient_number);
    EXPECT_EQ(query->FieldAsString("FILENAME"), row.file);
    query->Next();
  }
  EXPECT_TRUE(query->Eof());
  EXPECT_EQ(query->FieldAsString("FileName"), "") << "no current row reads as empty";
  EXPECT_EQ(query->FieldAsInteger("Patients_ID"), 0);
  // The count belongs to the result as a whole and does not depend on the current row.
  EXPECT_EQ(query->RecordCount(), 3);
}

TEST_F(Odbc, ANonWholeNumberIsAnErrorNamingTheField) {
  Sql("CREATE TABLE VERSION (MODULE TEXT, VERSION TEXT); INSERT INTO VERSION VALUES ('DATABASE', '4.3a');");
  Configure("SQLite3", "DRIVER={DRIVER};DATABASE={DATABASE};", "");
  auto db = Connect("", database_);
  auto query = f_.engine->NewQuery();
  query->SetDatabaseName("Quorvane_SQL");
  query->AddSql("SELECT VERSION FROM VERSION WHERE MODULE = 'DATABASE'");
  query->Open();
  // Opening the query succeeded; the text is converted, and refused, only when an integer is asked
  // for.
  const std::string message = MessageOf([&] { (void)query->FieldAsInteger("VERSION"); });
  EXPECT_NE(message.find("'4.3a'"), std::string::npos) << message;
  EXPECT_NE(message.find("VERSION"), std::string::npos) << message;
}

TEST_F(Odbc, StatementsThatCannotBeWrappedAreCountedRowByRow) {
  Sql("CREATE TABLE LETTERS (A INTEGER, B TEXT);");
  Configure("SQLite3", "DRIVER={DRIVER};DATABASE={DATABASE};", "");
  auto db = Connect("", database_);
  auto query = f_.engine->NewQuery();
  query->SetDatabaseName("Quorvane_SQL");
  query->AddSql("PRAGMA table_info(LETTERS);");
  query->Open();
  EXPECT_EQ(query->RecordCount(), 2);
  // Counting by reading must still leave the query on its first row, which describes column A.
  EXPECT_EQ(query->FieldAsString("name"), "A");
}

TEST_F(Odbc, ServerErrorsAndSetupFailuresBecomeMessages) {
  Sql("CREATE TABLE VERSION (MODULE TEXT, VERSION INTEGER);");
  Configure("SQLite3", "DRIVER={DRIVER};DATABASE={DATABASE};", "");
  auto db = Connect("", database_);
  auto query = f_.engine->NewQuery();
  query->SetDatabaseName("Quorvane_SQL");
  query->AddSql("SELECT * FROM NOSUCHTABLE");
  const std::string message = MessageOf([&] { query->Open(); });
  EXPECT_NE(message.find("NOSUCHTABLE"), std::string::npos) << message;
  EXPECT_FALSE(query->Active());
  // The connection is closed before the engine that made it is replaced.
  db->SetConnected(false);

  f_.engine = f_.NewEngineHere();
  db::ConfigDocument config = db::ConfigFile(*f_.files, db::kDefaultConfigFile).Load();
  // The first statement is valid and the second is not, so the message has to name the one that
  // failed, not the set-up as a whole.
  config.SetValue("\\DRIVERS\\MSSQL\\INIT\\", "SESSION SETUP", "SELECT 1; NOT SQL AT ALL");
  db::ConfigFile(*f_.files, db::kDefaultConfigFile).Save(config);
  const std::string setup = MessageOf([&] { Connect("", database_); });
  EXPECT_NE(setup.find("NOT SQL AT ALL"), std::string::npos) << setup;
}

TEST_F(Odbc, FailedLoginNeverShowsThePassword) {
  Configure("FreeTDS", db::OdbcDriverSettings().connect_template, "", "3");
  // The semicolon and brace force escaping, which turns the password into {S3cr;et}}x} in the
  // connection string. The checks look for S3cr because that part is the same in both forms; a
  // search for the full password would miss the escaped one.
  const std::string password = "S3cr;et}x";
  const std::string message = MessageOf([&] { Connect("127.0.0.1,1", "Quorvane", password); });
  EXPECT_NE(message.find("127.0.0.1,1"), std::string::npos) << message;
  EXPECT_EQ(message.find("S3cr"), std::string::npos) << message;
  EXPECT_EQ(f_.prefix.Read(kConfigNative).find("S3cr"), std::string::npos);

  // The password is placed inside the driver name, so an error text that quotes the driver would
  // carry it.
  Configure("NoSuchDriver{" + password, "DRIVER={DRIVER};PWD={PASSWORD};", "");
  const std::string driver_message = MessageOf([&] { Connect("x", "y", password); });
  // Needed because the absence check below would also pass if no error had occurred.
  EXPECT_NE(driver_message, "(no error)");
  EXPECT_EQ(driver_message.find("S3cr"), std::string::npos) << driver_message;

  // A password of one letter appears in almost any text of the driver's: that text is withheld
  // whole, so that no star tells where the password's letters stood.
  Configure("FreeTDS", db::OdbcDriverSettings().connect_template, "", "3");
  const std::string short_message = MessageOf([&] { Connect("127.0.0.1,1", "Quorvane", "e"); });
  EXPECT_NE(short_message.find(db::kWithheldText), std::string::npos) << short_message;
  EXPECT_EQ(short_message.find('*'), std::string::npos) << short_message;
  // The engine's own sentence stays, although it contains the letter e; only the driver's part is
  // replaced.
  EXPECT_NE(short_message.find("Connexion au serveur '127.0.0.1,1' impossible"), std::string::npos) << short_message;
}

TEST_F(Odbc, ASilentServerFailsWithinTheLoginTimeout) {
  // A server that accepts the connection and then says nothing.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // The zeroed address leaves the port at 0, which lets the system choose a free one; getsockname
  // then tells which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Nothing ever calls accept. The system completes connections up to the backlog by itself, so
  // the driver connects and then waits for a login answer that does not come.
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string port = std::to_string(ntohs(address.sin_port));

  // The default template, as a real installation has it.
  Configure("FreeTDS", db::OdbcDriverSettings().connect_template, "SET QUOTED_IDENTIFIER OFF", "2");
  const auto start = std::chrono::steady_clock::now();
  const std::string message = MessageOf([&] { Connect("127.0.0.1," + port, "Quorvane"); });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ::close(listener);
  EXPECT_NE(message.find("Connexion au serveur '127.0.0.1,"), std::string::npos) << message;
  EXPECT_NE(message.find("Timeout expired"), std::string::npos) << message;
  EXPECT_EQ(message.find("Can't open lib"), std::string::npos) << "the driver itself must have tried: " << message;
  // With a login timeout of 2 s, a failure before 1.5 s would mean that the connection was refused
  // and the timeout never tested.
  EXPECT_GE(elapsed, std::chrono::milliseconds(1500)) << "failed before the server could answer: " << message;
  EXPECT_LT(elapsed, std::chrono::seconds(30)) << "the login timeout must end the wait";
}

// The real driver manager and FreeTDS against our stand-in server, which stops answering at the
// chosen point. Every wait must end within twice the query timeout (the driver's wait, then its
// wait for the cancel to be acknowledged) with the engine's message, the rows read before the
// silence kept, and the connection then known lost: a later statement fails at once.
struct SilenceCase {
  const char* name;
  FakeTdsScript::Point point;
  FakeTdsScript::Fault fault;
  bool fails_at_connect;    // the session set-up runs while connecting
  // The expected LinkLost(), compared only when the connection was made, since otherwise there is
  // no database to ask.
  bool link_lost;
  const char* message;      // in the engine's message
  std::size_t rows_read;    // LETTERS rows read before the failure
};

// GoogleTest finds this overload by argument type and prints the case name in place of the raw
// bytes of the structure.
void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.name; }

class SilentServer : public Odbc, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(SilentServer, EveryWaitEndsWithTheEnginesMessage) {
  const SilenceCase& c = GetParam();
  FakeTdsScript script;
  // Letter 1 belongs to patient 11 and is lettre1.doc, and so on up to letter 5, patient 15,
  // lettre5.doc.
  for (long id = 1; id <= 5; ++id) script.letters.push_back({id, std::to_string(10 + id), "lettre" + std::to_string(id) + ".doc"});
  script.point = c.point;
  script.fault = c.fault;
  // Equals rows_read in the cases that fail amid the rows: those three must reach the caller
  // before the error does.
  script.rows_before_fault = 3;
  FakeTdsServer server(script);
  Configure("FreeTDS", db::OdbcDriverSettings().connect_template, "SET QUOTED_IDENTIFIER OFF", "5", "1");

  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
  // The healthy case expects this initial text to survive, which shows that nothing was thrown.
  std::string message = "(no error)";
  std::size_t rows = 0;
  std::unique_ptr<db::Database> db;
  // One block runs from connecting to the last row because each case fails at a different step.
  // The message, the row count and the database are declared outside it so that they can be
  // examined after the exception.
  try {
    db = Connect(server.ServerName(), "Quorvane");
    auto query = f_.engine->NewQuery();
    query->SetDatabaseName("Quorvane_SQL");
    query->AddSql("SELECT VERSION FROM VERSION WHERE MODULE = \"DATABASE\"");
    query->Open();
    EXPECT_EQ(query->FieldAsInteger("VERSION"), 430);
    query->Close();
    query->ClearSql();
    query->AddSql("SELECT * FROM LETTERS");
    query->Open();
    // The count is asked of the server in a statement of its own before the rows, so it is 5 even
    // when only three rows arrive.
    EXPECT_EQ(query->RecordCount(), 5);
    for (; !query->Eof(); query->Next()) {
      // The counter is raised after the check, so rows + 1 is the number of the current letter,
      // and a row whose read failed is not counted.
      EXPECT_EQ(query->FieldAsString("FileName"), "lettre" + std::to_string(rows + 1) + ".doc");
      ++rows;
    }
  } catch (const EDatabaseError& e) {
    message = e.what();
  }
  // Makes sure the server really misbehaved at the chosen point; without this a case could pass on
  // an unrelated failure.
  EXPECT_EQ(server.FaultPlayed(), c.point != FakeTdsScript::Point::kNever);
  EXPECT_LT(elapsed(), std::chrono::seconds(10)) << "a silent server must not hold the utility: " << message;
  EXPECT_NE(message.find(c.message), std::string::npos) << message;
  EXPECT_EQ(rows, c.rows_read);
  // The pointer is assigned only when Connect returns, so a null one means that the failure came
  // while connecting.
  EXPECT_EQ(db == nullptr, c.fails_at_connect) << message;
  if (db == nullptr) return;
  EXPECT_EQ(db->LinkLost(), c.link_lost);
  // An error sent by the server ends the statement but not the link, so the check for immediate
  // failure does not apply to it.
  if (!c.link_lost) return;
  // Nothing waits on a lost link again: the next statement fails at once, saying why.
  auto again = f_.engine->NewQuery();
  again->SetDatabaseName("Quorvane_SQL");
  again->AddSql("SELECT * FROM LETTERS");
  const auto retry = std::chrono::steady_clock::now();
  // The lost link repeats the first failure's message word for word.
  EXPECT_EQ(MessageOf([&] { again->Open(); }), message);
  // Half a second is less than the query timeout of 1 s, so passing proves that no new wait took
  // place.
  EXPECT_LT(std::chrono::steady_clock::now() - retry, std::chrono::milliseconds(500));
  // Connecting again is the way on; the stand-in server answers the second connection as well.
}

// The 1 s in the text is the query timeout given to Configure in the test above; the two must
// change together.
constexpr const char* kTimedOut = "Le serveur SQL n'a pas répondu dans le délai de 1 s";
using Point = FakeTdsScript::Point;
using Fault = FakeTdsScript::Fault;

// Silence is tried at each statement in the order the run sends them, then amid the rows, where a
// closed link and a server error are tried too. Only the set-up case fails while connecting, and
// only the server error fails with the link still usable. The healthy case shows that the same
// steps otherwise read all five letters.
INSTANTIATE_TEST_SUITE_P(
    Points, SilentServer,
    ::testing::Values(
        SilenceCase{"SilentAtSessionSetUp", Point::kSessionSetup, Fault::kSilence, true, true, kTimedOut, 0},
        SilenceCase{"SilentBeforeTheVersionCount", Point::kVersionCount, Fault::kSilence, false, true, kTimedOut, 0},
        SilenceCase{"SilentBeforeTheVersion", Point::kVersionSelect, Fault::kSilence, false, true, kTimedOut, 0},
        SilenceCase{"SilentBeforeTheLettersCount", Point::kLettersCount, Fault::kSilence, false, true, kTimedOut, 0},
        SilenceCase{"SilentBeforeTheLetters", Point::kLettersSelect, Fault::kSilence, false, true, kTimedOut, 0},
        SilenceCase{"SilentAmidTheLetters", Point::kLettersRows, Fault::kSilence, false, true, kTimedOut, 3},
        SilenceCase{"LinkClosedAmidTheLetters", Point::kLettersRows, Fault::kClose, false, true,
                    "La liaison avec le serveur SQL est perdue (lecture d'une ligne)", 3},
        SilenceCase{"ServerErrorAmidTheLetters", Point::kLettersRows, Fault::kError, false, false,
                    "ODBC, lecture d'une ligne : [42000]", 3},
        SilenceCase{"HealthyServer", Point::kNever, Fault::kSilence, false, false, "(no error)", 5}),
    [](const ::testing::TestParamInfo<SilenceCase>& row) { return std::string(row.param.name); });

TEST_F(Odbc, AHealthyServerIsUnaffectedByTheTimeout) {
  // Read back through the stand-in with the shortest timeout: nothing fails and the statements are
  // the ones the run sends, the session set-up first.
  FakeTdsScript script;
  // The second letter has an empty patient number, so the run also covers an empty value from this
  // server.
  script.letters = {{1, "12", "a.doc"}, {2, "", "b.doc"}};
  FakeTdsServer server(script);
  Configure("FreeTDS", db::OdbcDriverSettings().connect_template, "SET QUOTED_IDENTIFIER OFF", "5", "1");
  auto db = Connect(server.ServerName(), "Quorvane");
  auto query = f_.engine->NewQuery();
  query->SetDatabaseName("Quorvane_SQL");
  query->AddSql("SELECT * FROM LETTERS");
  query->Open();
  EXPECT_EQ(query->RecordCount(), 2);
  EXPECT_EQ(query->FieldAsString("Patients_ID"), "12");
  query->Next();
  EXPECT_EQ(query->FieldAsString("FileName"), "b.doc");
  query->Next();
  EXPECT_TRUE(query->Eof());
  EXPECT_FALSE(db->LinkLost());
  const std::vector<std::string> statements = server.Statements();
  // The three are the session set-up, the count and the select. Stopping here when there are fewer
  // also keeps front() and back() from being called on an empty list.
  ASSERT_GE(statements.size(), 3u);
  EXPECT_EQ(statements.front(), "SET QUOTED_IDENTIFIER OFF");
  EXPECT_EQ(statements.back(), "SELECT * FROM LETTERS");
}

TEST(ConnectionString, TheFreeTdsDefaultsAndWhatIsSentAtLogin) {
  const db::OdbcDriverSettings settings = db::OdbcDriverSettings::FromConfig(db::ConfigDocument::Defaults());
  EXPECT_EQ(settings.driver, "FreeTDS");
  EXPECT_EQ(settings.session_setup, std::vector<std::string>{"SET QUOTED_IDENTIFIER OFF"});
  EXPECT_EQ(settings.login_timeout_seconds, 15);
  EXPECT_EQ(settings.connection_timeout_seconds, 15);
  // None of these values needs braces: a backslash has no special meaning in a connection string,
  // so the instance name goes in unchanged.
  EXPECT_EQ(db::BuildConnectionString(settings, {"srv\\SQLEXPRESS", "Quorvane", "sa", "kordal"}),
            "DRIVER=FreeTDS;SERVER=srv\\SQLEXPRESS;DATABASE=Quorvane;UID=sa;PWD=kordal;TDS_Version=7.4;ClientCharset=UTF-8;");
}

TEST(ConnectionString, OutsideValuesCannotAddAttributes) {
  struct Case {
    std::string value;
    std::string escaped;
  };
  // A value is put in braces when it holds a semicolon, a brace, an equals sign or outer spaces,
  // and each closing brace inside is doubled. In the last case the two leading closing braces
  // become four, so the text after them stays inside the value and DRIVER is not read as an
  // attribute.
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a;UID=admin", "{a;UID=admin}"},
      {"p}w", "{p}}w}"},
      {"{x}", "{{x}}}"},
      {"a=b", "{a=b}"},
      {" padded ", "{ padded }"},
      {"}};DRIVER={evil", "{}}}};DRIVER={evil}"},
  };
  for (const Case& c : cases) EXPECT_EQ(db::EscapeConnectionValue(c.value), c.escaped) << c.value;

  db::OdbcDriverSettings settings;
  settings.connect_template = "DRIVER={DRIVER};SERVER={SERVER};PWD={PASSWORD};X={UNKNOWN};";
  // The server value is the text {PASSWORD} itself. It is escaped to {{PASSWORD}}} and must not be
  // replaced by the password, as it would be if placeholders were filled one after another over
  // the whole string.
  EXPECT_EQ(db::BuildConnectionString(settings, {"{PASSWORD}", "", "", "p;w"}),
            "DRIVER=FreeTDS;SERVER={{PASSWORD}}};PWD={p;w};X={UNKNOWN};")
      << "a value is never expanded again; unknown placeholders stay";
}

TEST(ConnectionString, SessionSetupSplitsOutsideQuotes) {
  struct Case {
    std::string text;
    std::vector<std::string> statements;
  };
  // Pieces are trimmed and blank ones dropped, so ' ; ;' gives no statement at all. A semicolon
  // between single or double quotes belongs to its statement.
  const Case cases[] = {
      {"", {}},
      {" ; ;", {}},
      {"SET QUOTED_IDENTIFIER OFF", {"SET QUOTED_IDENTIFIER OFF"}},
      {"SET A ON; SET B OFF ;", {"SET A ON", "SET B OFF"}},
      {"SELECT 'a;b'; SELECT \"c;d\"", {"SELECT 'a;b'", "SELECT \"c;d\""}},
  };
  for (const Case& c : cases) EXPECT_EQ(db::SplitStatements(c.text), c.statements) << c.text;
}

TEST(ConnectionString, ATextHoldingTheSecretIsWithheldWhole) {
  struct Case {
    std::string text, secret;
    bool withheld;
  };
  // An empty secret is found in any text, so it has to count as no secret. A secret is searched
  // for both as given and with its closing braces doubled: p}w is found in p}}w. A match inside a
  // longer word is enough, as with TDS] in [FreeTDS].
  const Case cases[] = {
      {"nothing to hide", "", false},
      {"nothing to hide", "kordal", false},
      {"login kordal failed", "kordal", true},
      {"login p}}w failed", "p}w", true},      // as the connection string escapes it
      {"PWD={p}}w};", "p}w", true},
      {"[FreeTDS][SQL Server]Login failed", "e", true},  // a short secret: withheld, no stars
      {"[FreeTDS][SQL Server]Login failed", "TDS]", true},
      {"abc", "abcd", false},
  };
  for (const Case& c : cases) {
    const std::string shown = db::WithoutSecret(c.text, c.secret);
    EXPECT_EQ(shown, c.withheld ? std::string(db::kWithheldText) : c.text) << c.text << " / " << c.secret;
    // Nothing of the text around the secret is kept, so nothing tells where it stood or how long
    // it is.
    if (c.withheld) {
      EXPECT_EQ(shown.find('*'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace classement::testing
