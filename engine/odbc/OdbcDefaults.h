// The SQL Server driver's defaults that depend on the system: the ODBC driver a fresh engine
// configuration names (its "ODBC DRIVER" of \DRIVERS\MSSQL\INIT\) and the connection string
// template it fills. The configuration overrides both on either system.
//   Windows  "SQL Server", the driver every Windows has (sqlsrv32.dll), with the attributes every
//            SQL Server driver knows; the text goes to it in UTF-16 (the wide ODBC calls).
//   Linux    FreeTDS (unixODBC), asked for TDS 7.4 and for UTF-8 on the narrow calls: left to
//            guess the protocol, FreeTDS falls back to the Sybase one after a login timeout and
//            then waits forever on a silent server.
#pragma once

namespace classement::db {

#ifdef _WIN32
inline constexpr const char* kDefaultOdbcDriver = "SQL Server";
inline constexpr const char* kDefaultConnectTemplate =
    "DRIVER={DRIVER};SERVER={SERVER};DATABASE={DATABASE};UID={USER};PWD={PASSWORD};";
#else
inline constexpr const char* kDefaultOdbcDriver = "FreeTDS";
inline constexpr const char* kDefaultConnectTemplate =
    "DRIVER={DRIVER};SERVER={SERVER};DATABASE={DATABASE};UID={USER};PWD={PASSWORD};TDS_Version=7.4;ClientCharset=UTF-8;";
#endif

}  // namespace classement::db
