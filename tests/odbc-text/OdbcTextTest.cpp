// The text that crosses the ODBC driver manager through the engine's own calls: the wide ones of
// odbc32 on Windows (under Wine, whose odbc32 hands them to the machine's unixODBC and its Linux
// drivers), the narrow ones of unixODBC on Linux. Either way what the engine is given and hands
// up is UTF-8. SQLite's ODBC driver stands in for the server (an in-memory database, filled by
// the session set-up with ASCII statements only: char() gives the characters), FreeTDS fails the
// logins. The build writes the private driver list and names it in ODBCSYSINI (a host path: the
// drivers run on the host's side of Wine). SQLite's driver has no wide entry points: unixODBC
// narrows the wide calls' text for it and keeps only Latin-1, so text with accents goes into a
// statement only through FreeTDS, which has them, here against the stand-in server of
// tests/support/FakeTdsServer.h (on Winsock in the Windows build).
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Connection.h"
#include "engine/odbc/OdbcConnection.h"
#include "platform/Errors.h"
#include "tests/support/FakeTdsServer.h"

namespace classement::testing {
namespace {

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDatabaseError& e) {
    return e.what();
  }
  return "(no error)";
}

// SQLite's char() takes at most 127 arguments: longer texts are joined from pieces.
std::string SqlChars(const std::u32string& text) {
  if (text.empty()) return "''";
  std::string sql;
  for (std::size_t at = 0; at < text.size(); at += 100) {
    if (!sql.empty()) sql += " || ";
    sql += "char(";
    for (std::size_t i = at; i < text.size() && i < at + 100; ++i) {
      if (i != at) sql += ',';
      sql += std::to_string(static_cast<unsigned long>(text[i]));
    }
    sql += ')';
  }
  return sql;
}

std::string Hex(const std::string& bytes) {
  std::string hex;
  char pair[3];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", c);
    hex += pair;
  }
  return hex;
}

db::OdbcDriverSettings SqliteSettings(std::vector<std::string> setup) {
  db::OdbcDriverSettings settings;
  settings.driver = "SQLite3";
  settings.connect_template = "DRIVER={DRIVER};DATABASE={DATABASE};";
  settings.session_setup = std::move(setup);
  return settings;
}

class OdbcText : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("ODBCSYSINI") == nullptr) GTEST_SKIP() << "no private ODBC driver list (ODBCSYSINI)";
  }
};

// Rows of one statement, every column read as text.
std::vector<std::vector<std::string>> Rows(db::Connection& connection, const std::string& sql, std::int64_t& count) {
  std::unique_ptr<db::ResultSet> result = connection.Execute(sql);
  count = result->Count();
  std::vector<std::vector<std::string>> rows;
  while (result->Fetch()) {
    std::vector<std::string> row;
    for (std::size_t i = 0; i < result->ColumnNames().size(); ++i) row.push_back(result->Value(i));
    rows.push_back(row);
  }
  return rows;
}

TEST_F(OdbcText, AccentedValuesComeBackInUtf8Exactly) {
  struct Case {
    std::u32string code_points;
    std::string utf8;
  };
  // Longer than one read of 1,023 wide characters, with a surrogate pair across the first cut.
  const std::u32string long_points = std::u32string(1022, U'x') + U"😀" + std::u32string(2000, U'y');
  const std::string long_utf8 = std::string(1022, 'x') + "😀" + std::string(2000, 'y');
  const std::vector<Case> cases = {
      {U"é ç œ €", "é ç œ €"},
      {U"Lettre à Zoé – reçu n° 12 (œuvre, 5 €).doc", "Lettre à Zoé – reçu n° 12 (œuvre, 5 €).doc"},
      {U"ÀÉÎÕÜ àéîõü Ÿÿ Œœ Ææ ß", "ÀÉÎÕÜ àéîõü Ÿÿ Œœ Ææ ß"},
      {U"Ωμέγα Łódź 東京 😀", "Ωμέγα Łódź 東京 😀"},
      {U"", ""},
      {long_points, long_utf8},
  };
  std::vector<std::string> setup = {"CREATE TABLE LETTERS (LETTERS_ID INTEGER, FileName TEXT)"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    setup.push_back("INSERT INTO LETTERS VALUES (" + std::to_string(i + 1) + ", " + SqlChars(cases[i].code_points) + ")");
  }
  auto connection = db::OpenOdbcConnection(SqliteSettings(setup), {"", ":memory:", "", ""});

  std::int64_t count = 0;
  const auto rows = Rows(*connection, "SELECT LETTERS_ID, FileName, hex(FileName) FROM LETTERS ORDER BY LETTERS_ID", count);
  EXPECT_EQ(count, static_cast<std::int64_t>(cases.size()));
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(rows[i][0], std::to_string(i + 1));
    // What the database holds is the text's UTF-8, and it comes back as it is.
    EXPECT_EQ(rows[i][2], Hex(cases[i].utf8)) << "row " << i + 1;
    EXPECT_EQ(rows[i][1], cases[i].utf8) << "row " << i + 1;
  }
}

// Why Linux keeps unixODBC's narrow calls: its wide ones would narrow the text for a driver that
// has no wide entry points (SQLite's) and keep only Latin-1. Under Wine the wide calls of odbc32
// meet that same narrowing, so there the case cannot hold and is skipped.
TEST_F(OdbcText, AStatementWithAccentsReachesADriverWithoutWideCalls) {
#ifdef _WIN32
  if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
    GTEST_SKIP() << "under Wine, unixODBC narrows the wide calls' text for SQLite's driver";
  }
#endif
  auto connection = db::OpenOdbcConnection(SqliteSettings({}), {"", ":memory:", "", ""});
  const std::string text = "Œuvre – été, ça coûte 5 € 😀";
  std::int64_t count = 0;
  const auto rows = Rows(*connection, "SELECT '" + text + "', hex('" + text + "')", count);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1], Hex(text));
  EXPECT_EQ(rows[0][0], text);
}

TEST_F(OdbcText, ColumnNamesAndServerRefusalsComeThroughTheTextCalls) {
  auto connection = db::OpenOdbcConnection(SqliteSettings({"CREATE TABLE VERSION (MODULE TEXT, VERSION INTEGER)",
                                                           "INSERT INTO VERSION VALUES ('DATABASE', 430)"}),
                                           {"", ":memory:", "", ""});
  std::unique_ptr<db::ResultSet> result = connection->Execute("SELECT VERSION AS Version_Base, MODULE FROM VERSION");
  EXPECT_EQ(result->ColumnNames(), (std::vector<std::string>{"Version_Base", "MODULE"}));
  ASSERT_TRUE(result->Fetch());
  EXPECT_EQ(result->Value(0), "430");
  EXPECT_EQ(result->Value(1), "DATABASE");
  EXPECT_FALSE(result->Fetch());
  result.reset();

  // The driver's diagnostic, state and text, after the engine's own words.
  const std::string refused = MessageOf([&] { connection->Execute("SELECT * FROM NOSUCHTABLE"); });
  EXPECT_EQ(refused.rfind("Requête refusée par le serveur : [", 0), 0u) << refused;
  EXPECT_NE(refused.find("no such table: NOSUCHTABLE"), std::string::npos) << refused;
  EXPECT_FALSE(connection->LinkLost());

  // A refused session set-up names the statement.
  const std::string setup = MessageOf([&] {
    db::OpenOdbcConnection(SqliteSettings({"SELECT 1", "NOT SQL AT ALL"}), {"", ":memory:", "", ""});
  });
  EXPECT_EQ(setup.rfind("Préparation de la session refusée (NOT SQL AT ALL) : [", 0), 0u) << setup;
  EXPECT_NE(setup.find("syntax error"), std::string::npos) << setup;
}

TEST_F(OdbcText, AFailedLoginGivesTheEnginesMessageWithTheDriversDiagnostic) {
  db::OdbcDriverSettings settings;  // the default template, pointed at FreeTDS
  settings.driver = "FreeTDS";
  settings.connect_template = "DRIVER={DRIVER};SERVER={SERVER};DATABASE={DATABASE};UID={USER};PWD={PASSWORD};"
                              "TDS_Version=7.4;ClientCharset=UTF-8;";
  settings.login_timeout_seconds = 3;
  const std::string password = "S3cr;et}x";
  const std::string refused = MessageOf([&] { db::OpenOdbcConnection(settings, {"127.0.0.1,1", "Quorvane", "sa", password}); });
  EXPECT_EQ(refused.rfind("Connexion au serveur '127.0.0.1,1' impossible : [08", 0), 0u) << refused;
  EXPECT_NE(refused.find("[08001] [FreeTDS][SQL Server]Unable to connect to data source"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("S3cr"), std::string::npos) << refused;

  // A password of one letter appears in almost any text of the driver's: that text is withheld
  // whole, and the engine's own words stay.
  const std::string short_secret = MessageOf([&] { db::OpenOdbcConnection(settings, {"127.0.0.1,1", "Quorvane", "sa", "e"}); });
  EXPECT_EQ(short_secret, std::string("Connexion au serveur '127.0.0.1,1' impossible : ") + db::kWithheldText);

  // A driver the machine does not have: the driver manager's own diagnostic.
  settings.driver = "NoSuchDriver";
  const std::string missing = MessageOf([&] { db::OpenOdbcConnection(settings, {"srv", "Quorvane", "sa", password}); });
  EXPECT_EQ(missing.rfind("Connexion au serveur 'srv' impossible : [", 0), 0u) << missing;
  EXPECT_NE(missing.find("NoSuchDriver"), std::string::npos) << missing;
  EXPECT_EQ(missing.find("S3cr"), std::string::npos) << missing;
}

// A server that accepts the connection and then says nothing.
class SilentListener {
 public:
  SilentListener() {
#ifdef _WIN32
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
#endif
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket_, 4) != 0) return;
    socklen_t length = sizeof address;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) port_ = ntohs(address.sin_port);
  }
  ~SilentListener() {
#ifdef _WIN32
    ::closesocket(socket_);
    if (started_) WSACleanup();
#else
    ::close(socket_);
#endif
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int Port() const { return port_; }

 private:
#ifdef _WIN32
  SOCKET socket_ = INVALID_SOCKET;
  bool started_ = false;
#else
  int socket_ = -1;
#endif
  int port_ = 0;
};

TEST_F(OdbcText, ASilentServerFailsWithinTheLoginTimeout) {
  SilentListener listener;
  ASSERT_NE(listener.Port(), 0);
  db::OdbcDriverSettings settings;
  settings.driver = "FreeTDS";
  settings.connect_template = "DRIVER={DRIVER};SERVER={SERVER};DATABASE={DATABASE};UID={USER};PWD={PASSWORD};"
                              "TDS_Version=7.4;ClientCharset=UTF-8;";
  settings.login_timeout_seconds = 2;
  const std::string server = "127.0.0.1," + std::to_string(listener.Port());
  const auto start = std::chrono::steady_clock::now();
  const std::string message = MessageOf([&] { db::OpenOdbcConnection(settings, {server, "Quorvane", "sa", "kordal"}); });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(message.rfind("Connexion au serveur '" + server + "' impossible : ", 0), 0u) << message;
  EXPECT_NE(message.find("Timeout expired"), std::string::npos) << message;
  EXPECT_GE(elapsed, std::chrono::milliseconds(1500)) << "failed before the server could answer: " << message;
  EXPECT_LT(elapsed, std::chrono::seconds(30)) << "the login timeout must end the wait";
}

db::OdbcDriverSettings FreeTdsSettings(long query_timeout_seconds) {
  db::OdbcDriverSettings settings;
  settings.driver = "FreeTDS";
  settings.connect_template = "DRIVER={DRIVER};SERVER={SERVER};DATABASE={DATABASE};UID={USER};PWD={PASSWORD};"
                              "TDS_Version=7.4;ClientCharset=UTF-8;";
  settings.login_timeout_seconds = 5;
  settings.query_timeout_seconds = query_timeout_seconds;
  return settings;
}

TEST_F(OdbcText, AStatementWithAccentsReachesTheServerAsWrittenAndItsRowsComeBack) {
  FakeTdsScript script;
  script.letters = {{1, "12", "é ç œ €.doc"}, {2, "Zoé", "Lettre à Zoé – reçu n° 5 (œuvre, 12 €) 😀.doc"}, {3, "", ""}};
  FakeTdsServer server(script);
  auto connection = db::OpenOdbcConnection(FreeTdsSettings(60), {server.ServerName(), "Quorvane", "sa", "kordal"});
  const std::string sql = "SELECT * FROM LETTERS WHERE FileName <> 'Œuvre – été, ça coûte 5 € 😀'";
  std::int64_t count = 0;
  const auto rows = Rows(*connection, sql, count);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][1], script.letters[i].patient_id) << "row " << i + 1;
    EXPECT_EQ(rows[i][2], script.letters[i].file_name) << "row " << i + 1;
  }
  // The server decoded what came in UTF-16: the statement exactly as the engine was given it.
  const std::vector<std::string> statements = server.Statements();
  ASSERT_FALSE(statements.empty());
  EXPECT_EQ(statements.back(), sql);
  EXPECT_EQ(statements.front(), "SET QUOTED_IDENTIFIER OFF");
}

// The query timeout and the lost link hold on the system's own calls: a server falling silent or
// closing the link ends the wait with the engine's message, and nothing waits on it again.
TEST_F(OdbcText, ASilentOrLostServerEndsTheWaitWithTheEnginesMessage) {
  struct Case {
    const char* name;
    FakeTdsScript::Point point;
    FakeTdsScript::Fault fault;
    const char* message;  // how the message starts
    const char* driver;   // and the driver's words in it
    std::size_t rows_read;
  };
  const Case cases[] = {
      {"silent before the select", FakeTdsScript::Point::kLettersSelect, FakeTdsScript::Fault::kSilence,
       "Le serveur SQL n'a pas répondu dans le délai de 1 s (exécution de la requête) ; la liaison est perdue : [HYT00]", "Timeout expired", 0},
      {"silent amid the rows", FakeTdsScript::Point::kLettersRows, FakeTdsScript::Fault::kSilence,
       "Le serveur SQL n'a pas répondu dans le délai de 1 s (lecture d'une ligne) ; la liaison est perdue : [HYT00]", "Timeout expired", 2},
      {"link closed amid the rows", FakeTdsScript::Point::kLettersRows, FakeTdsScript::Fault::kClose,
       "La liaison avec le serveur SQL est perdue (lecture d'une ligne) : [", "Unexpected EOF from the server", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTdsScript script;
    for (long id = 1; id <= 4; ++id) script.letters.push_back({id, std::to_string(id), "lettre é " + std::to_string(id)});
    script.point = c.point;
    script.fault = c.fault;
    script.rows_before_fault = 2;
    FakeTdsServer server(script);
    auto connection = db::OpenOdbcConnection(FreeTdsSettings(1), {server.ServerName(), "Quorvane", "sa", "kordal"});
    const auto start = std::chrono::steady_clock::now();
    std::size_t rows = 0;
    const std::string message = MessageOf([&] {
      std::unique_ptr<db::ResultSet> result = connection->Execute("SELECT * FROM LETTERS");
      while (result->Fetch()) {
        EXPECT_EQ(result->Value(2), "lettre é " + std::to_string(rows + 1));
        ++rows;
      }
    });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << message;
    EXPECT_TRUE(server.FaultPlayed());
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    EXPECT_NE(message.find(c.driver), std::string::npos) << message;
    EXPECT_EQ(rows, c.rows_read);
    EXPECT_TRUE(connection->LinkLost());
    const auto retry = std::chrono::steady_clock::now();
    EXPECT_EQ(MessageOf([&] { connection->Execute("SELECT * FROM LETTERS"); }), message);
    EXPECT_LT(std::chrono::steady_clock::now() - retry, std::chrono::milliseconds(500));
  }
}

TEST(OdbcDefaults, EachSystemNamesADriverItHas) {
  const db::OdbcDriverSettings settings = db::OdbcDriverSettings::FromConfig(db::ConfigDocument::Defaults());
#ifdef _WIN32
  EXPECT_EQ(settings.driver, "SQL Server");
  EXPECT_EQ(db::BuildConnectionString(settings, {"srv\\SQLEXPRESS", "Quorvane", "sa", "kordal"}),
            "DRIVER=SQL Server;SERVER=srv\\SQLEXPRESS;DATABASE=Quorvane;UID=sa;PWD=kordal;");
#else
  EXPECT_EQ(settings.driver, "FreeTDS");
  EXPECT_EQ(db::BuildConnectionString(settings, {"srv\\SQLEXPRESS", "Quorvane", "sa", "kordal"}),
            "DRIVER=FreeTDS;SERVER=srv\\SQLEXPRESS;DATABASE=Quorvane;UID=sa;PWD=kordal;TDS_Version=7.4;ClientCharset=UTF-8;");
#endif
  EXPECT_EQ(settings.driver, db::OdbcDriverSettings().driver) << "one default, whoever asks";
  // The configuration still chooses.
  db::ConfigDocument config = db::ConfigDocument::Defaults();
  config.SetValue("\\DRIVERS\\MSSQL\\INIT\\", "ODBC DRIVER", "ODBC Driver 18 for SQL Server");
  EXPECT_EQ(db::OdbcDriverSettings::FromConfig(config).driver, "ODBC Driver 18 for SQL Server");
}

}  // namespace
}  // namespace classement::testing
