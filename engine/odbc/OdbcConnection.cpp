#include "engine/odbc/OdbcConnection.h"

#ifdef _WIN32
#include "platform/windows/Win32.h"  // odbc32's headers need the Windows types first
#endif
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "platform/Errors.h"
#include "platform/Utf8.h"
#ifdef _WIN32
#include "platform/windows/WideText.h"
#endif

namespace classement::db {
namespace {

// The calls that pass text or may carry it, one form a system (OdbcConnection.h): the wide calls
// on Windows, with UTF-8 <-> UTF-16 conversions here, the narrow ones with UTF-8 on Linux. No other
// function of this file calls the driver manager with text.
#ifdef _WIN32
static_assert(std::is_same_v<SQLWCHAR, wchar_t>, "odbc32's wide characters are the system's UTF-16");
using platform_windows::Narrow;
using platform_windows::Widen;

SQLRETURN ExecDirectText(SQLHSTMT stmt, const std::string& sql) {
  std::wstring text = Widen(sql);
  return SQLExecDirectW(stmt, text.data(), static_cast<SQLINTEGER>(text.size()));
}

SQLRETURN DriverConnectText(SQLHDBC dbc, const std::string& connection_string) {
  std::wstring text = Widen(connection_string);
  SQLWCHAR completed[1024] = {};
  SQLSMALLINT completed_length = 0;
  const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, text.data(), static_cast<SQLSMALLINT>(text.size()), completed,
                                         static_cast<SQLSMALLINT>(std::size(completed)), &completed_length,
                                         SQL_DRIVER_NOPROMPT);
  // Both hold the password.
  std::fill(text.begin(), text.end(), L'\0');
  std::fill(std::begin(completed), std::end(completed), L'\0');
  return rc;
}

// One diagnostic record: its state ("08S01") and its message, in UTF-8.
SQLRETURN DiagRecordText(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, std::string& state,
                         std::string& message) {
  SQLWCHAR state_text[6] = {};
  SQLINTEGER native = 0;
  SQLWCHAR message_text[1024] = {};
  SQLSMALLINT length = 0;
  const SQLRETURN rc = SQLGetDiagRecW(type, handle, record, state_text, &native, message_text,
                                      static_cast<SQLSMALLINT>(std::size(message_text) - 1), &length);
  state = Narrow(state_text);
  message = Narrow(message_text);
  return rc;
}

std::string ColumnNameText(SQLHSTMT stmt, SQLUSMALLINT column) {
  SQLWCHAR name[256] = {};
  SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  SQLDescribeColW(stmt, column, name, static_cast<SQLSMALLINT>(std::size(name) - 1), &length, &type, &size, &digits,
                  &nullable);
  return Narrow(name);
}

// Whole-number attributes carry no text, but odbc32 keeps a program on one form of the calls.
SQLRETURN SetConnectionNumber(SQLHDBC dbc, SQLINTEGER attribute, SQLULEN value) {
  return SQLSetConnectAttrW(dbc, attribute, reinterpret_cast<SQLPOINTER>(value), 0);
}
SQLRETURN SetStatementNumber(SQLHSTMT stmt, SQLINTEGER attribute, SQLULEN value) {
  return SQLSetStmtAttrW(stmt, attribute, reinterpret_cast<SQLPOINTER>(value), 0);
}
SQLRETURN GetConnectionNumber(SQLHDBC dbc, SQLINTEGER attribute, SQLUINTEGER& value) {
  return SQLGetConnectAttrW(dbc, attribute, &value, 0, nullptr);
}
#else
SQLRETURN ExecDirectText(SQLHSTMT stmt, const std::string& sql) {
  std::string text = sql;
  return SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
}

SQLRETURN DriverConnectText(SQLHDBC dbc, const std::string& connection_string) {
  std::string text = connection_string;
  SQLCHAR completed[1024] = {};
  SQLSMALLINT completed_length = 0;
  const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                        static_cast<SQLSMALLINT>(text.size()), completed, sizeof completed,
                                        &completed_length, SQL_DRIVER_NOPROMPT);
  // Both hold the password.
  std::fill(text.begin(), text.end(), '\0');
  std::fill(std::begin(completed), std::end(completed), SQLCHAR{0});
  return rc;
}

SQLRETURN DiagRecordText(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, std::string& state,
                         std::string& message) {
  SQLCHAR state_text[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR message_text[1024] = {};
  SQLSMALLINT length = 0;
  const SQLRETURN rc =
      SQLGetDiagRec(type, handle, record, state_text, &native, message_text, sizeof message_text - 1, &length);
  state = reinterpret_cast<const char*>(state_text);
  message = reinterpret_cast<const char*>(message_text);
  return rc;
}

std::string ColumnNameText(SQLHSTMT stmt, SQLUSMALLINT column) {
  SQLCHAR name[256] = {};
  SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  SQLDescribeCol(stmt, column, name, sizeof name - 1, &length, &type, &size, &digits, &nullable);
  return reinterpret_cast<const char*>(name);
}

SQLRETURN SetConnectionNumber(SQLHDBC dbc, SQLINTEGER attribute, SQLULEN value) {
  return SQLSetConnectAttr(dbc, attribute, reinterpret_cast<SQLPOINTER>(value), 0);
}
SQLRETURN SetStatementNumber(SQLHSTMT stmt, SQLINTEGER attribute, SQLULEN value) {
  return SQLSetStmtAttr(stmt, attribute, reinterpret_cast<SQLPOINTER>(value), 0);
}
SQLRETURN GetConnectionNumber(SQLHDBC dbc, SQLINTEGER attribute, SQLUINTEGER& value) {
  return SQLGetConnectAttr(dbc, attribute, &value, 0, nullptr);
}
#endif

// UTF-16 (the driver manager's wide characters) to UTF-8; a lone surrogate becomes U+FFFD.
void AppendUtf16(std::string& out, const SQLWCHAR* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = 0xFFFD;
    }
    AppendUtf8(out, unit);
  }
}

struct Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
  std::string secret;                // the password, kept out of every message
  long query_timeout_seconds = 0;    // 0: none
  // Set once the link is known lost, with the explanation every later statement repeats.
  bool lost = false;
  std::string lost_reason;
  ~Handles() {
    if (connected) SQLDisconnect(dbc);
    if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

// What the driver said of a failure.
struct Failure {
  std::string text;        // its diagnostic records, "[state] message ; ...", the secret withheld
  bool timed_out = false;  // the server did not answer within the query timeout
  bool link_lost = false;  // the connection cannot be used any more
};

// The handle's diagnostic records, and what they tell of the link. The states are read before the
// text is withheld, so that a password such as "08" cannot hide a lost link.
Failure ReadFailure(SQLSMALLINT type, SQLHANDLE handle, const Handles& handles) {
  Failure failure;
  for (SQLSMALLINT record = 1; record <= 10; ++record) {
    std::string code, message;
    if (!SQL_SUCCEEDED(DiagRecordText(type, handle, record, code, message))) break;
    if (code == "HYT00" || code == "HYT01") failure.timed_out = true;
    if (code.starts_with("08")) failure.link_lost = true;
    if (!failure.text.empty()) failure.text += " ; ";
    failure.text += "[" + code + "] " + message;
  }
  if (failure.text.empty()) failure.text = "pas de diagnostic du pilote";
  failure.text = WithoutSecret(failure.text, handles.secret);
  // After a timeout the driver has cancelled or closed the connection: either way its state is not
  // to be trusted. Drivers that know tell it through SQL_ATTR_CONNECTION_DEAD.
  SQLUINTEGER dead = SQL_CD_FALSE;
  if (handles.connected &&
      SQL_SUCCEEDED(GetConnectionNumber(handles.dbc, SQL_ATTR_CONNECTION_DEAD, dead)) &&
      dead == SQL_CD_TRUE) {
    failure.link_lost = true;
  }
  if (failure.timed_out) failure.link_lost = true;
  return failure;
}

// Throws the failure of `what` (a step such as "lecture d'une ligne"). A lost link says so in
// plain words and marks the connection lost; any other failure reads `prefix` + the diagnostics.
[[noreturn]] void Throw(Handles& handles, const std::string& what, const Failure& failure, const std::string& prefix) {
  if (!failure.link_lost) throw EDatabaseError(prefix + failure.text);
  std::string message;
  if (failure.timed_out) {
    message = "Le serveur SQL n'a pas répondu dans le délai de " + std::to_string(handles.query_timeout_seconds) +
              " s (" + what + ") ; la liaison est perdue : " + failure.text;
  } else {
    message = "La liaison avec le serveur SQL est perdue (" + what + ") : " + failure.text;
  }
  handles.lost = true;
  handles.lost_reason = message;
  throw EDatabaseError(message);
}

class Statement {
 public:
  explicit Statement(Handles& handles) : handles_(handles) {
    if (handles.lost) throw EDatabaseError(handles.lost_reason);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, handles.dbc, &stmt_))) {
      stmt_ = SQL_NULL_HSTMT;
      throw EDatabaseError("ODBC : impossible de préparer une instruction");
    }
    // Every wait of this statement for the server, its execution and each fetch, is bounded.
    if (handles.query_timeout_seconds > 0) {
      SetStatementNumber(stmt_, SQL_ATTR_QUERY_TIMEOUT, static_cast<SQLULEN>(handles.query_timeout_seconds));
    }
  }
  ~Statement() {
    if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  SQLHSTMT get() const { return stmt_; }
  Handles& handles() const { return handles_; }

  // Runs the text; false when the driver refuses it (LastFailure() then says why).
  bool Run(const std::string& sql) {
    const SQLRETURN rc = ExecDirectText(stmt_, sql);
    return SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
  }
  Failure LastFailure() const { return ReadFailure(SQL_HANDLE_STMT, stmt_, handles_); }
  // After a failed step: throws when the link is lost, so that nothing waits on it again.
  void ThrowIfLinkLost(const char* what) const {
    const Failure failure = LastFailure();
    if (failure.link_lost) Throw(handles_, what, failure, "");
  }

 private:
  Handles& handles_;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

// Runs the text or throws its failure: "Requête refusée par le serveur : ...", or the lost link.
void RunOrThrow(Statement& statement, const std::string& sql, const char* what) {
  if (!statement.Run(sql)) Throw(statement.handles(), what, statement.LastFailure(), "Requête refusée par le serveur : ");
}

class OdbcResult final : public ResultSet {
 public:
  OdbcResult(std::shared_ptr<Handles> handles, std::unique_ptr<Statement> statement, std::int64_t count)
      : handles_(std::move(handles)), statement_(std::move(statement)), count_(count) {
    SQLSMALLINT columns = 0;
    SQLNumResultCols(statement_->get(), &columns);
    for (SQLSMALLINT i = 1; i <= columns; ++i) {
      names_.push_back(ColumnNameText(statement_->get(), static_cast<SQLUSMALLINT>(i)));
    }
    values_.resize(names_.size());
    nulls_.resize(names_.size());
  }

  const std::vector<std::string>& ColumnNames() const override { return names_; }

  bool Fetch() override {
    if (names_.empty() || done_) return false;
    if (handles_->lost) throw EDatabaseError(handles_->lost_reason);
    const SQLRETURN rc = SQLFetch(statement_->get());
    if (rc == SQL_NO_DATA) {
      done_ = true;
      return false;
    }
    if (!SQL_SUCCEEDED(rc)) Fail("lecture d'une ligne");
    // Each column once, in order: some drivers allow SQLGetData only that way.
    for (std::size_t i = 0; i < names_.size(); ++i) ReadColumn(i);
    return true;
  }

  const std::string& Value(std::size_t column) override { return values_[column]; }
  bool IsNull(std::size_t column) override { return nulls_[column]; }
  std::int64_t Count() override { return count_; }

 private:
  [[noreturn]] void Fail(const char* what) {
    Throw(*handles_, what, statement_->LastFailure(), std::string("ODBC, ") + what + " : ");
  }

  // A long value comes in pieces; they are joined before conversion, as a piece may end between
  // the two halves of a surrogate pair.
  void ReadColumn(std::size_t index) {
    values_[index].clear();
    nulls_[index] = false;
    wide_.clear();
    SQLWCHAR buffer[1024];
    constexpr std::size_t kCapacity = sizeof buffer / sizeof(SQLWCHAR) - 1;  // one unit for the terminator
    for (;;) {
      SQLLEN indicator = 0;
      const SQLRETURN rc = SQLGetData(statement_->get(), static_cast<SQLUSMALLINT>(index + 1), SQL_C_WCHAR, buffer,
                                      sizeof buffer, &indicator);
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) Fail("lecture d'un champ");
      if (indicator == SQL_NULL_DATA) {
        nulls_[index] = true;
        return;
      }
      std::size_t units = kCapacity;
      if (indicator != SQL_NO_TOTAL && static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR) < kCapacity) {
        units = static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
      }
      wide_.insert(wide_.end(), buffer, buffer + units);
      if (rc == SQL_SUCCESS) break;  // SQL_SUCCESS_WITH_INFO: truncated, more to come
    }
    AppendUtf16(values_[index], wide_.data(), wide_.size());
  }

  std::shared_ptr<Handles> handles_;
  std::unique_ptr<Statement> statement_;
  std::int64_t count_;
  std::vector<std::string> names_;
  // The fetched row, every column read once in order: some drivers allow SQLGetData no other way.
  std::vector<std::string> values_;
  std::vector<bool> nulls_;
  std::vector<SQLWCHAR> wide_;  // the value being read, kept to reuse its memory
  bool done_ = false;
};

// The statement without trailing blanks and ";", to be wrapped as a derived table.
std::string WithoutTerminator(const std::string& sql) {
  const std::size_t last = sql.find_last_not_of(" \t\r\n;");
  return last == std::string::npos ? std::string() : sql.substr(0, last + 1);
}

class OdbcConnection final : public Connection {
 public:
  explicit OdbcConnection(std::shared_ptr<Handles> handles) : handles_(std::move(handles)) {}

  // The count comes first, fully read and closed: servers such as SQL Server without MARS allow
  // only one active result per connection.
  std::unique_ptr<ResultSet> Execute(const std::string& sql) override {
    const std::int64_t count = CountRows(sql);
    auto statement = std::make_unique<Statement>(*handles_);
    RunOrThrow(*statement, sql, "exécution de la requête");
    return std::make_unique<OdbcResult>(handles_, std::move(statement), count);
  }

  bool LinkLost() const override { return handles_->lost; }

 private:
  // SELECT COUNT(*) FROM (<query>) AS q gives the exact count without fetching the rows; a query
  // that the server refuses to wrap so (ORDER BY in SQL Server, say) is run once more and its rows
  // counted one by one, still without keeping any. A count that times out or loses the link ends
  // there: trying again would only wait as long once more.
  std::int64_t CountRows(const std::string& sql) {
    {
      Statement statement(*handles_);
      if (!statement.Run("SELECT COUNT(*) FROM (" + WithoutTerminator(sql) + ") AS q")) {
        statement.ThrowIfLinkLost("comptage des lignes");
      } else if (const SQLRETURN rc = SQLFetch(statement.get()); !SQL_SUCCEEDED(rc)) {
        if (rc != SQL_NO_DATA) statement.ThrowIfLinkLost("comptage des lignes");
      } else {
        SQLBIGINT count = 0;
        SQLLEN indicator = 0;
        if (SQL_SUCCEEDED(SQLGetData(statement.get(), 1, SQL_C_SBIGINT, &count, sizeof count, &indicator)) &&
            indicator != SQL_NULL_DATA) {
          return static_cast<std::int64_t>(count);
        }
        statement.ThrowIfLinkLost("comptage des lignes");
      }
    }
    Statement statement(*handles_);
    RunOrThrow(statement, sql, "comptage des lignes");
    std::int64_t count = 0;
    for (;;) {
      const SQLRETURN rc = SQLFetch(statement.get());
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) Throw(*handles_, "comptage des lignes", statement.LastFailure(), "ODBC, comptage des lignes : ");
      ++count;
    }
    return count;
  }

  std::shared_ptr<Handles> handles_;
};

}  // namespace

std::shared_ptr<Connection> OpenOdbcConnection(const OdbcDriverSettings& settings, const OdbcLogin& login) {
  auto handles = std::make_shared<Handles>();
  handles->secret = login.password;
  handles->query_timeout_seconds = settings.query_timeout_seconds;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handles->env)) ||
      !SQL_SUCCEEDED(SQLSetEnvAttr(handles->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
      !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, handles->env, &handles->dbc))) {
    throw EDatabaseError("ODBC : gestionnaire de pilotes indisponible");
  }
  // A silent server must not hang the utility: the login has its own timeouts, every statement
  // the query timeout (Statement).
  SetConnectionNumber(handles->dbc, SQL_ATTR_LOGIN_TIMEOUT, static_cast<SQLULEN>(settings.login_timeout_seconds));
  SetConnectionNumber(handles->dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                      static_cast<SQLULEN>(settings.connection_timeout_seconds));
  std::string connection_string = BuildConnectionString(settings, login);
  const SQLRETURN rc = DriverConnectText(handles->dbc, connection_string);
  std::fill(connection_string.begin(), connection_string.end(), '\0');
  if (!SQL_SUCCEEDED(rc)) {
    throw EDatabaseError("Connexion au serveur '" + WithoutSecret(login.server, login.password) + "' impossible : " +
                         ReadFailure(SQL_HANDLE_DBC, handles->dbc, *handles).text);
  }
  handles->connected = true;
  for (const std::string& setup : settings.session_setup) {
    Statement statement(*handles);
    if (!statement.Run(setup)) {
      try {
        Throw(*handles, "préparation de la session", statement.LastFailure(), "");
      } catch (const EDatabaseError& e) {
        throw EDatabaseError("Préparation de la session refusée (" + setup + ") : " + e.what());
      }
    }
  }
  return std::make_shared<OdbcConnection>(std::move(handles));
}

}  // namespace classement::db
