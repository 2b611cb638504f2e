// The registry store as a registry-export text (the format regedit writes and reads).
//
//   Windows Registry Editor Version 5.00        (or REGEDIT4)
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\Vantrope.exe]
//   @="C:\\Quorvane\\Vantrope.exe"              the key's default value
//   "Path"="C:\\Quorvane\\"                     a text value; "\" and '"' are escaped by "\"
//   "Flags"=dword:00000001                      any other kind of value: kept as it is, not text
//   "Bin"=hex:01,02,\                           a "\" at the end of a line continues the value
//     03
//
// Text values holding a line break cannot be written between quotes; they are stored as hex(1)
// (the text in UTF-16LE with its final zero), which reads back as text.
// A key exists when it has a section of its own or lies above one that has (importing such a file
// creates the parents). When a key has several sections, a value's last occurrence counts, as it
// would on import. Sections of other roots, comments and blank lines are kept untouched. The file
// is edited line by line: every line the change does not touch stays as it was, in the file's own
// encoding (see TextCodec.h; a file of plain ASCII is taken as UTF-8 unless it is a REGEDIT4 file).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace classement::platform_text {

// A store that cannot be understood; what() says where.
class RegFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RegDocument {
 public:
  // An empty store (what a missing file holds): the version 5.00 header, CRLF line endings, UTF-8.
  RegDocument();
  // Throws RegFormatError.
  static RegDocument Parse(std::string_view bytes);

  // Key paths are below HKEY_LOCAL_MACHINE, names separated by "\", a leading "\" ignored.
  bool HasKey(std::string_view path) const;
  void AddKey(std::string_view path);

  enum class ValueKind { kAbsent, kText, kNotText };
  // The value's kind, and its text in `text` when it is text ("" names the default value).
  ValueKind Read(std::string_view path, std::string_view name, std::string& text) const;
  // Sets a text value, adding the key when it has no section.
  void Write(std::string_view path, std::string_view name, std::string_view value);

  // The whole file in its encoding.
  std::string Serialize() const;

 private:
  enum class LineKind { kOther, kSection, kValue };
  struct Line {
    std::string text;  // the logical line without its final line ending (continuations inside)
    std::string eol;   // "\r\n", "\n" or "" for a last line without one
    LineKind kind = LineKind::kOther;
    std::vector<std::string> key;  // kSection of HKEY_LOCAL_MACHINE: the key's names
    bool local_machine = false;
    std::string name;              // kValue: the value's name ("" for @)
    std::string data;              // kValue: everything after "="
  };
  static bool Classify(Line& line);  // false when malformed
  static std::string ValueLine(std::string_view name, std::string_view value);
  // Lines of the value's last occurrence in the key, or of the key's last section; npos when none.
  std::size_t FindValue(const std::vector<std::string>& key, std::string_view name) const;
  std::size_t FindLastSection(const std::vector<std::string>& key) const;

  int encoding_ = 1;  // an Encoding (TextCodec.h)
  std::string eol_ = "\r\n";
  std::vector<Line> lines_;
};

}  // namespace classement::platform_text
