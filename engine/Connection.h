// What a connected database offers the query: run a statement, walk its rows.
//
// A Connection belongs to one Database (Db1) and is shared with the queries that run over it, so a
// query that is still open keeps it alive when the Database goes away.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace classement::db {

class ResultSet {
 public:
  virtual ~ResultSet() = default;
  virtual const std::vector<std::string>& ColumnNames() const = 0;
  // Moves to the next row (the first one on the first call); false after the last row. Throws
  // EDatabaseError when the engine fails.
  virtual bool Fetch() = 0;
  // The current row's value (the row the last Fetch() reached, which returned true): text with
  // numbers in decimal and "." as the separator; NULL is the empty text with IsNull true. A result
  // may read a column only when first asked, so that unread columns cost nothing; `column` must be
  // below ColumnNames().size(). Throws EDatabaseError when the engine fails.
  virtual const std::string& Value(std::size_t column) = 0;
  virtual bool IsNull(std::size_t column) = 0;
  // The exact number of rows of the whole result, without holding them in memory. Throws
  // EDatabaseError.
  virtual std::int64_t Count() = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;
  // Runs the statement; throws EDatabaseError with the reason (what is not supported, a missing
  // table, the server's diagnostics) on failure.
  virtual std::unique_ptr<ResultSet> Execute(const std::string& sql) = 0;
  // True once the link to the database is known lost (a server that stopped answering within its
  // timeout, a broken connection): every later statement then fails at once with the same reason,
  // and only a new connection helps.
  virtual bool LinkLost() const = 0;
};

}  // namespace classement::db
