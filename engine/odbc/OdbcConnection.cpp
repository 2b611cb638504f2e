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

// The handle's diagnostic records as one text, with the secret masked.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle, const std::string& secret) {
  std::string text;
  for (SQLSMALLINT record = 1; record <= 10; ++record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRec(type, handle, record, state, &native, message, sizeof message, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    if (!text.empty()) text += " ; ";
    text += "[" + std::string(reinterpret_cast<char*>(state)) + "] " + reinterpret_cast<char*>(message);
  }
  if (text.empty()) text = "pas de diagnostic du pilote";
  return MaskSecret(std::move(text), secret);
}

struct Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
  ~Handles() {
    if (connected) SQLDisconnect(dbc);
    if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

class Statement {
 public:
  explicit Statement(SQLHDBC dbc) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_))) {
      stmt_ = SQL_NULL_HSTMT;
      throw EDatabaseError("ODBC : impossible de préparer une instruction");
    }
  }
  ~Statement() {
    if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  SQLHSTMT get() const { return stmt_; }

  // Runs the text; false with `error` set when the driver refuses it.
  bool Run(const std::string& sql, std::string& error, const std::string& secret) {
    std::string text = sql;
    const SQLRETURN rc = SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return true;
    error = Diagnostics(SQL_HANDLE_STMT, stmt_, secret);
    return false;
  }

 private:
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

class OdbcConnection;

class OdbcResult final : public ResultSet {
 public:
  OdbcResult(std::shared_ptr<Handles> handles, std::unique_ptr<Statement> statement, std::int64_t count, std::string secret)
      : handles_(std::move(handles)), statement_(std::move(statement)), count_(count), secret_(std::move(secret)) {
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
    throw EDatabaseError(std::string("ODBC, ") + what + " : " + Diagnostics(SQL_HANDLE_STMT, statement_->get(), secret_));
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
  std::string secret_;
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
  OdbcConnection(std::shared_ptr<Handles> handles, std::string secret)
      : handles_(std::move(handles)), secret_(std::move(secret)) {}

  // The count comes first, fully read and closed: servers such as SQL Server without MARS allow
  // only one active result per connection.
  std::unique_ptr<ResultSet> Execute(const std::string& sql) override {
    const std::int64_t count = CountRows(sql);
    auto statement = std::make_unique<Statement>(handles_->dbc);
    std::string error;
    if (!statement->Run(sql, error, secret_)) throw EDatabaseError("Requête refusée par le serveur : " + error);
    return std::make_unique<OdbcResult>(handles_, std::move(statement), count, secret_);
  }

 private:
  // SELECT COUNT(*) FROM (<query>) AS q gives the exact count without fetching the rows; a query
  // that cannot be wrapped so (ORDER BY in SQL Server, say) is run once more and its rows counted
  // one by one, still without keeping any.
  std::int64_t CountRows(const std::string& sql) {
    {
      Statement statement(handles_->dbc);
      std::string error;
      if (statement.Run("SELECT COUNT(*) FROM (" + WithoutTerminator(sql) + ") AS q", error, secret_) &&
          SQL_SUCCEEDED(SQLFetch(statement.get()))) {
        SQLBIGINT count = 0;
        SQLLEN indicator = 0;
        if (SQL_SUCCEEDED(SQLGetData(statement.get(), 1, SQL_C_SBIGINT, &count, sizeof count, &indicator)) &&
            indicator != SQL_NULL_DATA) {
          return static_cast<std::int64_t>(count);
        }
      }
    }
    Statement statement(handles_->dbc);
    std::string error;
    if (!statement.Run(sql, error, secret_)) throw EDatabaseError("Requête refusée par le serveur : " + error);
    std::int64_t count = 0;
    for (;;) {
      const SQLRETURN rc = SQLFetch(statement.get());
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) {
        throw EDatabaseError("ODBC, comptage des lignes : " + Diagnostics(SQL_HANDLE_STMT, statement.get(), secret_));
      }
      ++count;
    }
    return count;
  }

  std::shared_ptr<Handles> handles_;
  std::string secret_;
};

}  // namespace

std::shared_ptr<Connection> OpenOdbcConnection(const OdbcDriverSettings& settings, const OdbcLogin& login) {
  auto handles = std::make_shared<Handles>();
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handles->env)) ||
      !SQL_SUCCEEDED(SQLSetEnvAttr(handles->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
      !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, handles->env, &handles->dbc))) {
    throw EDatabaseError("ODBC : gestionnaire de pilotes indisponible");
  }
  // A silent server must not hang the utility: both the login and later requests time out.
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
    throw EDatabaseError("Connexion au serveur '" + MaskSecret(login.server, login.password) + "' impossible : " +
                         Diagnostics(SQL_HANDLE_DBC, handles->dbc, login.password));
  }
  handles->connected = true;
  for (const std::string& setup : settings.session_setup) {
    Statement statement(handles->dbc);
    std::string error;
    if (!statement.Run(setup, error, login.password)) {
      throw EDatabaseError("Préparation de la session refusée (" + setup + ") : " + error);
    }
  }
  return std::make_shared<OdbcConnection>(std::move(handles), login.password);
}

}  // namespace classement::db
