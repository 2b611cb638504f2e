// SQL Server (the MSSQL driver) reached through the ODBC driver manager (unixODBC).
//
// What is sent comes from the engine configuration's \DRIVERS\MSSQL\INIT\ record:
//   ODBC DRIVER        the ODBC driver's name (default FreeTDS)
//   CONNECT TEMPLATE   the connection string with placeholders {DRIVER}, {SERVER}, {DATABASE},
//                      {USER}, {PASSWORD}; each value is escaped for ODBC (see BuildConnectionString)
//   SESSION SETUP      statements run after login, separated by ";" (outside quotes); empty: none.
//                      The default turns QUOTED_IDENTIFIER off so that double quotes delimit strings.
//   LOGIN TIMEOUT, CONNECTION TIMEOUT   seconds (default 15), so that a silent server cannot hang us
// The password is a secret: it is sent only inside the connection string and masked in every
// message the connection produces.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Connection.h"
#include "engine/config/ConfigDocument.h"

namespace classement::db {

struct OdbcDriverSettings {
  std::string driver = "FreeTDS";
  std::string connect_template =
      "DRIVER={DRIVER};SERVER={SERVER};DATABASE={DATABASE};UID={USER};PWD={PASSWORD};ClientCharset=UTF-8;";
  std::vector<std::string> session_setup = {"SET QUOTED_IDENTIFIER OFF"};
  long login_timeout_seconds = 15;
  long connection_timeout_seconds = 15;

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

// `text` with every occurrence of the password (when not empty) replaced by "****".
std::string MaskSecret(std::string text, const std::string& secret);

// Connects, runs the session set-up statements and returns the connection; throws EDatabaseError
// with the driver's diagnostics (password masked) when the login fails or times out.
std::shared_ptr<Connection> OpenOdbcConnection(const OdbcDriverSettings& settings, const OdbcLogin& login);

}  // namespace classement::db
