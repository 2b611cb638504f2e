// What the utility requires of the database engine.
//
// The engine reaches the product's database either as a folder of Paradox tables or as a SQL
// Server database through ODBC. Failures are thrown as EDatabaseError carrying a message text;
// nothing here returns an error code except the configuration calls, whose codes are the engine's.
// All paths are Windows paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace classement::db {

// The engine's default session: aliases and the session folders.
class Session {
 public:
  virtual ~Session() = default;
  virtual bool IsAlias(const std::string& name) = 0;
  // A standard alias: Paradox tables; `path` may be empty (then a "PATH=" parameter supplies it).
  virtual void AddStandardAlias(const std::string& name, const std::string& path,
                                const std::string& default_driver) = 0;
  // An alias of a driver ("MSSQL") with its parameter lines "NAME=value".
  virtual void AddAlias(const std::string& name, const std::string& driver,
                        const std::vector<std::string>& lines) = 0;
  virtual std::string PrivateDir() = 0;
  // Both throw EDatabaseError when the folder does not exist.
  virtual void SetPrivateDir(const std::string& folder) = 0;
  virtual void SetNetFileDir(const std::string& folder) = 0;
};

// A database connection (Db1). The login prompt is always off.
class Database {
 public:
  virtual ~Database() = default;
  virtual void ClearParams() = 0;
  virtual void AddParam(const std::string& line) = 0;  // "NAME=value"
  virtual const std::vector<std::string>& Params() const = 0;
  virtual void SetAliasName(const std::string& name) = 0;
  virtual std::string AliasName() const = 0;
  // With the alias name empty, the connection goes through the alias named by the database name.
  virtual void SetDatabaseName(const std::string& name) = 0;
  virtual std::string DatabaseName() const = 0;
  virtual bool Connected() const = 0;
  // Connects (each parameter line replaces the alias's parameter of that name) or disconnects.
  // Connecting throws EDatabaseError with a message; disconnecting what is not connected does
  // nothing.
  virtual void SetConnected(bool connected) = 0;
  // True while connected to a database whose link is known lost (its server stopped answering
  // within the engine's timeout, or the connection broke): queries over it fail at once, and
  // disconnecting then connecting again is the only way on.
  virtual bool LinkLost() const = 0;
};

// A query over a connected database named by its database name.
class Query {
 public:
  virtual ~Query() = default;
  virtual void SetDatabaseName(const std::string& name) = 0;
  virtual void ClearSql() = 0;
  virtual void AddSql(const std::string& line) = 0;
  // Runs the text; throws EDatabaseError with a message on failure.
  virtual void Open() = 0;
  virtual void Close() = 0;  // closing what is closed does nothing
  virtual bool Active() const = 0;
  // The exact number of rows of the open result; throws when not open.
  virtual std::int64_t RecordCount() = 0;
  virtual bool Eof() const = 0;
  // Moves to the next row; throws EDatabaseError when the engine fails.
  virtual void Next() = 0;
  // The index of a column, matched without regard to case; -1 when absent.
  virtual int FieldIndex(std::string_view name) const = 0;
  // The current row's value as text: numbers in decimal without grouping, NULL as empty.
  virtual std::string AsString(int index) const = 0;
  // The current row's value as a whole number: 0 when there is no current row or the value is
  // empty; throws EDatabaseError when it is not a whole number.
  virtual std::int32_t AsInteger(int index) const = 0;

  // By name; throws EDatabaseError naming the field when the result has no such column.
  std::string FieldAsString(std::string_view name) const { return AsString(RequireField(name)); }
  std::int32_t FieldAsInteger(std::string_view name) const { return AsInteger(RequireField(name)); }

 private:
  int RequireField(std::string_view name) const;
};

// A table component; never opened by the utility.
class Table {
 public:
  virtual ~Table() = default;
  virtual void SetDatabaseName(const std::string& name) = 0;
  virtual void Close() = 0;
};

// The engine's configuration-file calls, exchanged as the engine does: a record is a field count,
// a descriptor area (kDescriptorSize bytes a field, the name zero-terminated in the 32 bytes from
// offset kDescriptorNameOffset) and a value area (kValueSlotSize bytes a field, zero-terminated).
class EngineConfiguration {
 public:
  static constexpr std::uint16_t kOk = 0;
  static constexpr std::uint16_t kNotInitialized = 0x2A06;
  static constexpr std::size_t kDescriptorSize = 62;
  static constexpr std::size_t kDescriptorNameOffset = 2;
  static constexpr std::size_t kDescriptorNameSize = 32;
  static constexpr std::size_t kValueSlotSize = 128;
  using Handle = std::int64_t;  // 0: none

  virtual ~EngineConfiguration() = default;
  // Names the configuration file; kNotInitialized when the engine is not running.
  virtual std::uint16_t GetSysConfig(std::string& config_file) = 0;
  virtual std::uint16_t Init() = 0;  // with the default environment
  virtual std::uint16_t Exit() = 0;
  virtual std::uint16_t OpenConfigFile(const std::string& config_file, Handle& handle) = 0;
  // With both areas empty: sets `count` to the record's field count. Otherwise fills the areas,
  // which must hold count descriptors and count value slots.
  virtual std::uint16_t ReadRecord(Handle handle, const std::string& path, std::uint16_t& count,
                                   std::span<std::byte> descriptors, std::span<std::byte> values) = 0;
  virtual std::uint16_t WriteRecord(Handle handle, const std::string& path, std::uint16_t count,
                                    std::span<const std::byte> descriptors,
                                    std::span<const std::byte> values) = 0;
  // Closes the file, saving it as the default configuration.
  virtual std::uint16_t CloseConfigFile(Handle& handle) = 0;
};

// The engine: one default session, components created on demand.
class Engine {
 public:
  virtual ~Engine() = default;
  virtual Session& DefaultSession() = 0;
  virtual std::unique_ptr<Database> NewDatabase() = 0;
  virtual std::unique_ptr<Query> NewQuery() = 0;
  virtual std::unique_ptr<Table> NewTable() = 0;
  virtual EngineConfiguration& Configuration() = 0;
};

}  // namespace classement::db
