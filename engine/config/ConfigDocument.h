// The engine's configuration as a document: records at paths, each an ordered list of named
// text fields.
//
// Text form (one file, UTF-8, "\n" or "\r\n" line ends):
//   # a comment line
//   [\SYSTEM\INIT\]
//   LOCAL SHARE=FALSE
//   MAXFILEHANDLES=48
// A record starts with its path between square brackets; each following "NAME=value" line is one
// field, in order. The name runs to the first "=" and is kept exactly (spaces included); the value
// is the rest of the line, kept exactly. Blank lines and lines starting with "#" are skipped.
// Paths match without regard to the case of a to z (the engine's paths are written in capitals
// but callers vary); field names match exactly, as the configuration calls compare them.
// Parsing refuses, with the line number: a field before any record, a line that is neither a
// record header nor "NAME=value", an empty name, the same path twice, the same field twice in a
// record. Serialising refuses what could not be read back (a newline in a value, "=" or a newline
// in a name, "]" or a newline in a path): such a document is never produced by the setters.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace classement::db {

struct ConfigField {
  std::string name;
  std::string value;
  bool operator==(const ConfigField&) const = default;
};

struct ConfigRecord {
  std::string path;
  std::vector<ConfigField> fields;
};

class ConfigDocument {
 public:
  // Throws EDatabaseError naming `origin` and the line when the text is malformed.
  static ConfigDocument Parse(std::string_view text, const std::string& origin);
  std::string Serialize() const;

  // The document a fresh engine starts with.
  static ConfigDocument Defaults();

  // nullptr when no record has that path.
  const ConfigRecord* Find(std::string_view path) const;
  ConfigRecord* Find(std::string_view path);
  // The record of that path, appended empty when missing.
  ConfigRecord& Ensure(std::string_view path);
  // Replaces (or appends) the whole record. Throws EDatabaseError when a name or value could not
  // be stored (see above) or a name repeats.
  void Replace(std::string_view path, std::vector<ConfigField> fields);

  // The field's value; nullopt when the record or the field is missing.
  std::optional<std::string> Value(std::string_view path, std::string_view field) const;
  // Sets a field, appending it to the record (and the record to the document) when missing.
  void SetValue(std::string_view path, std::string_view field, std::string_view value);

  const std::vector<ConfigRecord>& Records() const { return records_; }
  bool operator==(const ConfigDocument& other) const;

  // Checks used before anything is stored; each returns an explanation, empty when acceptable.
  static std::string CheckPath(std::string_view path);
  static std::string CheckName(std::string_view name);
  static std::string CheckValue(std::string_view value);

 private:
  std::vector<ConfigRecord> records_;
};

// Equal when only the letters a to z differ in case.
bool SamePath(std::string_view a, std::string_view b);

}  // namespace classement::db
