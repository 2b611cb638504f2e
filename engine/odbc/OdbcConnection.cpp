#include "engine/odbc/OdbcConnection.h"

#ifdef _WIN32
#include "platform/windows/Win32.h"  // odbc32's headers need the Windows types first
#endif
#include <sql.h>
#include <sqlext.h>

#include "platform/Errors.h"
#include "platform/Utf8.h"

namespace classement::db {
namespace {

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
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRec(type, handle, record, state, &native, message, sizeof message, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    const std::string code(reinterpret_cast<char*>(state));
    if (code == "HYT00" || code == "HYT01") failure.timed_out = true;
    if (code.starts_with("08")) failure.link_lost = true;
    if (!failure.text.empty()) failure.text += " ; ";
    failure.text += "[" + code + "] " + reinterpret_cast<char*>(message);
  }
  if (failure.text.empty()) failure.text = "pas de diagnostic du pilote";
  failure.text = WithoutSecret(failure.text, handles.secret);
  // After a timeout the driver has cancelled or closed the connection: either way its state is not
  // to be trusted. Drivers that know tell it through SQL_ATTR_CONNECTION_DEAD.
  SQLUINTEGER dead = SQL_CD_FALSE;
  if (handles.connected &&
      SQL_SUCCEEDED(SQLGetConnectAttr(handles.dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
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
      SQLSetStmtAttr(stmt_, SQL_ATTR_QUERY_TIMEOUT,
                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(handles.query_timeout_seconds)), 0);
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
    std::string text = sql;
    const SQLRETURN rc = SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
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
      SQLCHAR name[256] = {};
      SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      SQLDescribeCol(statement_->get(), static_cast<SQLUSMALLINT>(i), name, sizeof name, &length, &type, &size, &digits,
                     &nullable);
      names_.emplace_back(reinterpret_cast<char*>(name));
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
  SQLSetConnectAttr(handles->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(settings.login_timeout_seconds)), 0);
  SQLSetConnectAttr(handles->dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(settings.connection_timeout_seconds)), 0);
  std::string connection_string = BuildConnectionString(settings, login);
  SQLCHAR completed[1024];
  SQLSMALLINT completed_length = 0;
  const SQLRETURN rc = SQLDriverConnect(handles->dbc, nullptr, reinterpret_cast<SQLCHAR*>(connection_string.data()),
                                        SQL_NTS, completed,
                                        sizeof completed, &completed_length, SQL_DRIVER_NOPROMPT);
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
