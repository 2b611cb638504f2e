// One table file read row after row: what the SQL layer needs of a table reader.
//
// The Paradox reader is plugged in through this interface (ParadoxTableSource.cpp); tests may give
// another. Every method may throw EDatabaseError with a message naming the file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace classement::db {

struct SourceColumn {
  std::string name;
  bool numeric = false;  // compared as a number in a WHERE condition
};

class TableSource {
 public:
  virtual ~TableSource() = default;
  virtual const std::vector<SourceColumn>& Columns() const = 0;
  // The first call reaches the first row; false after the last.
  virtual bool Next() = 0;
  virtual bool IsNull(std::size_t column) const = 0;
  // UTF-8; numbers in decimal with "." as the separator; NULL gives "".
  virtual std::string Text(std::size_t column) const = 0;
  // The exact number of rows.
  virtual std::uint64_t CountRecords() = 0;
};

// Opens a table file by native path; throws EDatabaseError naming `shown_path` on failure.
using TableOpener = std::function<std::unique_ptr<TableSource>(const std::string& native_path,
                                                               const std::string& shown_path, int code_page)>;

// The Paradox reader as a TableOpener.
TableOpener ParadoxTableOpener();

}  // namespace classement::db
