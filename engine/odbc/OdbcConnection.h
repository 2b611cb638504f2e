// SQL Server (the MSSQL driver) reached through the ODBC driver manager (unixODBC).
//
// What is sent comes from the engine configuration's \DRIVERS\MSSQL\INIT\ record:
//   ODBC DRIVER        the ODBC driver's name (default "SQL Server" on Windows, FreeTDS on Linux:
//                      OdbcDefaults.h)
//   CONNECT TEMPLATE   the connection string with placeholders {DRIVER}, {SERVER}, {DATABASE},
//                      {USER}, {PASSWORD}; each value is escaped for ODBC (see BuildConnectionString).
//                      The Linux default names TDS_Version=7.4: left to guess, FreeTDS falls back
//                      to the Sybase protocol after a login timeout and then waits forever on a
//                      silent server. SQL Server answers a 7.4 login with its own version, old ones
//                      too. SERVER NAME may carry a port as "host,port".
//   SESSION SETUP      statements run after login, separated by ";" (outside quotes); empty: none.
//                      The default turns QUOTED_IDENTIFIER off so that double quotes delimit strings.
//   LOGIN TIMEOUT, CONNECTION TIMEOUT   seconds (default 15), so that a silent server cannot hang us
//                      during the login
//   QUERY TIMEOUT      seconds (default 60) that every statement and every fetch of a row may wait
//                      for the server. The driver then asks the server to cancel and waits as long
//                      again for its answer, so a silent server is given up within twice this time.
//                      The default is far above what the utility's statements take on a loaded
//                      server (a count and a select of LETTERS, a few seconds at most) and bounds a
//                      dead one to two minutes.
// After a timeout or a broken link the connection is lost for good: the driver has closed it, and
// every later statement fails at once with the same explanation (LinkLost() tells the caller,
// which connects again).
// The password is a secret: it is sent only inside the connection string, and a driver's message
// in which it appears is never shown (see WithoutSecret).
// Text goes to the driver manager and comes back in UTF-8 on Linux (unixODBC's narrow calls, which
// hand the bytes through; its wide calls would narrow them for a driver without wide entry points,
// SQLite's for one, and lose every character beyond Latin-1), in UTF-16 on Windows (the wide
// calls only: the narrow ones go through the ANSI code page). Character columns come as
// SQL_C_WCHAR on both and reach the engine in UTF-8.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Connection.h"
#include "engine/config/ConfigDocument.h"
#include "engine/odbc/OdbcDefaults.h"

namespace classement::db {

struct OdbcDriverSettings {
  std::string driver = kDefaultOdbcDriver;
  std::string connect_template = kDefaultConnectTemplate;
  std::vector<std::string> session_setup = {"SET QUOTED_IDENTIFIER OFF"};
  long login_timeout_seconds = 15;
  long connection_timeout_seconds = 15;
  long query_timeout_seconds = 60;

  // From \DRIVERS\MSSQL\INIT\; a missing field keeps the default above, a timeout that is not a
  // positive whole number too.
  static OdbcDriverSettings FromConfig(const ConfigDocument& config);
};

struct OdbcLogin {
  std::string server;
  std::string database;
  std::string user;
  std::string password;
};

// One attribute value as an ODBC connection string must carry it: unchanged when it holds none of
// ; { } = and no blank at either end, else wrapped in braces with every "}" doubled.
std::string EscapeConnectionValue(const std::string& value);

// The template with each known placeholder replaced by its escaped value, in one pass (a value that
// looks like a placeholder is not expanded again). Unknown {NAME} texts are kept as they are.
std::string BuildConnectionString(const OdbcDriverSettings& settings, const OdbcLogin& login);

// Splits the SESSION SETUP text into statements at ";" outside single or double quotes; blank
// statements are dropped.
std::vector<std::string> SplitStatements(const std::string& text);

// A text from the driver as it may be shown: unchanged when the password (not empty) appears in
// none of the forms it is sent in (as given, with "}" doubled, in braces), else a fixed notice in
// its place. Stars put where the password's letters were would tell them: a password "e" would
// turn "FreeTDS" into "Fr****TDS". So such a text is withheld whole.
std::string WithoutSecret(const std::string& text, const std::string& secret);
inline constexpr const char* kWithheldText = "(message du pilote retenu : il contient le mot de passe)";

// Connects, runs the session set-up statements and returns the connection; throws EDatabaseError
// with the driver's diagnostics (password masked) when the login fails or times out.
std::shared_ptr<Connection> OpenOdbcConnection(const OdbcDriverSettings& settings, const OdbcLogin& login);

}  // namespace classement::db
