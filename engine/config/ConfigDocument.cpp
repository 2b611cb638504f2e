/*
 * Holds the engine configuration as an ordered list of records, each a path with its ordered
 * fields, and converts it to and from text. Parse and the methods that change a document share the
 * same path and name checks; Parse adds the origin and line number to the error. Paths are matched
 * without regard to ASCII case, field names exactly. Comments and blank lines are not kept, so
 * writing a parsed document back leaves only the fixed heading and the records.
 */
#include "engine/config/ConfigDocument.h"

#include <algorithm>

#include "engine/odbc/OdbcDefaults.h"
#include "platform/Errors.h"

namespace classement::db {
namespace {

// Written out for a to z only, so the result does not depend on the locale and the bytes of
// accented UTF-8 letters pass unchanged: "é" and "É" stay different.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Parse cuts lines at '\n', so a file with Windows line ends leaves a '\r' on each line, which
// would otherwise end up in the values.
std::string_view StripCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// An empty text counts as blank too, and Parse relies on that: it tests this before it looks at
// the first character of a line.
bool IsBlank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

[[noreturn]] void Malformed(const std::string& origin, std::size_t line_number, const std::string& why) {
  throw EDatabaseError("Fichier de configuration du moteur illisible (" + origin + ", ligne " +
                       std::to_string(line_number) + ") : " + why);
}

void CheckFields(const std::vector<ConfigField>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (std::string why = ConfigDocument::CheckName(fields[i].name); !why.empty()) throw EDatabaseError(why);
    if (std::string why = ConfigDocument::CheckValue(fields[i].value); !why.empty()) throw EDatabaseError(why);
    for (std::size_t j = 0; j < i; ++j) {
      // Names are compared exactly, as in Parse and Value, so "Path" and "PATH" are two different
      // fields here.
      if (fields[j].name == fields[i].name) {
        throw EDatabaseError("Champ de configuration en double : " + fields[i].name);
      }
    }
  }
}

}  // namespace

bool SamePath(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// Returns the reason for a refusal, or an empty text when the path is valid. Callers choose how to
// report it: Parse with a line number, Ensure as a plain error. CheckName and CheckValue work the
// same way.
std::string ConfigDocument::CheckPath(std::string_view path) {
  if (path.empty()) return "Chemin de configuration vide";
  if (path.find_first_of("]\r\n") != std::string_view::npos || path.front() != '\\') {
    return "Chemin de configuration invalide : " + std::string(path);
  }
  return {};
}

std::string ConfigDocument::CheckName(std::string_view name) {
  if (name.empty()) return "Nom de champ de configuration vide";
  // Each refused form would be read back as something else: "=" would move the split between name
  // and value, a leading "#" would make the line a comment and a leading "[" a section header.
  if (name.find_first_of("=\r\n") != std::string_view::npos || name.front() == '#' ||
      name.front() == '[' || IsBlank(name)) {
    return "Nom de champ de configuration invalide : " + std::string(name);
  }
  return {};
}

std::string ConfigDocument::CheckValue(std::string_view value) {
  // An "=" is allowed in a value, since Parse splits at the first one only: "A=b=c" gives the name
  // "A" and the value "b=c".
  if (value.find_first_of("\r\n") != std::string_view::npos) {
    return "Valeur de configuration sur plusieurs lignes refusée";
  }
  return {};
}

ConfigDocument ConfigDocument::Parse(std::string_view text, const std::string& origin) {
  ConfigDocument document;
  ConfigRecord* current = nullptr;
  std::size_t line_number = 0;
  std::size_t start = 0;
  // A UTF-8 byte-order mark written by an editor is not part of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a line break ends at the end of the text; start then moves past it and
    // the loop stops.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = StripCarriageReturn(text.substr(start, end - start));
    start = end + 1;
    ++line_number;
    if (IsBlank(line) || line.front() == '#') continue;
    if (line.front() == '[') {
      // The shortest header accepted is "[\]", three characters; "[]" holds no path. A space after
      // the closing bracket is refused as well, because the line is not trimmed.
      if (line.back() != ']' || line.size() < 3) Malformed(origin, line_number, "en-tête de section mal formé");
      const std::string_view path = line.substr(1, line.size() - 2);
      if (std::string why = CheckPath(path); !why.empty()) Malformed(origin, line_number, why);
      if (document.Find(path) != nullptr) {
        Malformed(origin, line_number, "section en double " + std::string(path));
      }
      document.records_.push_back(ConfigRecord{std::string(path), {}});
      // Pointed at the new record right after each header, so the fields that follow go to the
      // latest section.
      current = &document.records_.back();
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) Malformed(origin, line_number, "ligne sans « = »");
    if (current == nullptr) Malformed(origin, line_number, "champ hors de toute section");
    ConfigField field{std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))};
    if (std::string why = CheckName(field.name); !why.empty()) Malformed(origin, line_number, why);
    for (const ConfigField& existing : current->fields) {
      if (existing.name == field.name) Malformed(origin, line_number, "champ en double " + field.name);
    }
    current->fields.push_back(std::move(field));
  }
  return document;
}

// Writes the form Parse reads: a blank line and a header before the fields of each record, in
// stored order. Nothing is escaped, which works because the checks keep line breaks out of names
// and values.
std::string ConfigDocument::Serialize() const {
  std::string text = "# Configuration du moteur de bases de données de classement\n";
  for (const ConfigRecord& record : records_) {
    text += "\n[" + record.path + "]\n";
    for (const ConfigField& field : record.fields) {
      text += field.name + "=" + field.value + "\n";
    }
  }
  return text;
}

const ConfigRecord* ConfigDocument::Find(std::string_view path) const {
  for (const ConfigRecord& record : records_) {
    if (SamePath(record.path, path)) return &record;
  }
  return nullptr;
}

ConfigRecord* ConfigDocument::Find(std::string_view path) {
  for (ConfigRecord& record : records_) {
    if (SamePath(record.path, path)) return &record;
  }
  return nullptr;
}

ConfigRecord& ConfigDocument::Ensure(std::string_view path) {
  // An existing record is returned as it is, keeping the spelling of its path even if the caller's
  // differs in case.
  if (ConfigRecord* found = Find(path)) return *found;
  if (std::string why = CheckPath(path); !why.empty()) throw EDatabaseError(why);
  records_.push_back(ConfigRecord{std::string(path), {}});
  return records_.back();
}

void ConfigDocument::Replace(std::string_view path, std::vector<ConfigField> fields) {
  // Checked before Ensure, so that a bad field neither creates an empty record nor touches an
  // existing one. On success the whole list is exchanged: fields absent from the new one are gone.
  CheckFields(fields);
  Ensure(path).fields = std::move(fields);
}

// A missing record and a missing field both give nullopt. A field present with no value, such as
// "PATH=", gives an empty string instead, so value_or does not replace it.
std::optional<std::string> ConfigDocument::Value(std::string_view path, std::string_view field) const {
  const ConfigRecord* record = Find(path);
  if (record == nullptr) return std::nullopt;
  for (const ConfigField& f : record->fields) {
    if (f.name == field) return f.value;
  }
  return std::nullopt;
}

void ConfigDocument::SetValue(std::string_view path, std::string_view field, std::string_view value) {
  if (std::string why = CheckName(field); !why.empty()) throw EDatabaseError(why);
  if (std::string why = CheckValue(value); !why.empty()) throw EDatabaseError(why);
  // Reached only with a valid name and value, so a refused call adds no record. A known field
  // keeps its place among the others, and a new one goes to the end.
  ConfigRecord& record = Ensure(path);
  for (ConfigField& f : record.fields) {
    if (f.name == field) {
      f.value = std::string(value);
      return;
    }
  }
  record.fields.push_back(ConfigField{std::string(field), std::string(value)});
}

// Stricter than Find: the order of records and the exact case of their paths count, so two
// documents that answer the same lookups can still differ.
bool ConfigDocument::operator==(const ConfigDocument& other) const {
  if (records_.size() != other.records_.size()) return false;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].path != other.records_[i].path || records_[i].fields != other.records_[i].fields) return false;
  }
  return true;
}

// The content of a newly created configuration file, and the fallback of EngineCore::AddAlias when
// a driver's record is missing. AddAlias builds the path from PARADOX or MSSQL plus \DB OPEN\, so
// renaming one of those records here would leave it without parameters to copy.
ConfigDocument ConfigDocument::Defaults() {
  ConfigDocument d;
  d.Replace("\\SYSTEM\\INIT\\", {{"VERSION", "1.0"},
                                 {"LOCAL SHARE", "FALSE"},
                                 {"MINBUFSIZE", "128"},
                                 {"MAXBUFSIZE", "2048"},
                                 {"MAXFILEHANDLES", "48"},
                                 {"MEMSIZE", "16"},
                                 {"LANGDRIVER", "DBWINUS0"},
                                 {"DEFAULT DRIVER", "PARADOX"}});
  d.Replace("\\DRIVERS\\PARADOX\\INIT\\", {{"VERSION", "1.0"},
                                           {"TYPE", "FILE"},
                                           {"LANGDRIVER", "DBWINUS0"},
                                           {"NET DIR", ""},
                                           {"BLOCK SIZE", "2048"},
                                           {"FILL FACTOR", "95"},
                                           {"LEVEL", "4"}});
  // The parameters every new alias of the driver starts with.
  d.Replace("\\DRIVERS\\PARADOX\\DB OPEN\\", {{"PATH", ""}, {"DEFAULT DRIVER", "PARADOX"}, {"ENABLE BCD", "FALSE"}});
  d.Replace("\\DRIVERS\\MSSQL\\INIT\\",
            {{"VERSION", "1.0"},
             {"TYPE", "SERVER"},
             // The driver and its connection string: one default a system (OdbcDefaults.h).
             {"ODBC DRIVER", kDefaultOdbcDriver},
             {"CONNECT TEMPLATE", kDefaultConnectTemplate},
             // Double quotes must delimit string constants, as the utility's queries expect.
             {"SESSION SETUP", "SET QUOTED_IDENTIFIER OFF"},
             {"LOGIN TIMEOUT", "15"},
             {"CONNECTION TIMEOUT", "15"},
             // How long a statement or a fetch may wait for the server (OdbcConnection.h).
             {"QUERY TIMEOUT", "60"}});
  // The empty entries matter too: they fix the spelling and order of the parameters, and an
  // alias's own lines fill them in by name.
  d.Replace("\\DRIVERS\\MSSQL\\DB OPEN\\", {{"SERVER NAME", ""},
                                            {"DATABASE NAME", ""},
                                            {"USER NAME", ""},
                                            {"OPEN MODE", "READ/WRITE"},
                                            {"SCHEMA CACHE SIZE", "8"},
                                            {"BLOB SIZE", "32"},
                                            {"BLOBS TO CACHE", "64"},
                                            {"LANGDRIVER", ""}});
  return d;
}

}  // namespace classement::db
