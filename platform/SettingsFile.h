// INI-style settings files (the product's Vantrope.ini and VANTROPE.VER).
//
// Every read goes to the file afresh, as the Windows profile calls do. A missing file reads as
// empty. Files written by Windows programs are usually in the ANSI code page (Windows-1252); UTF-8
// and UTF-16LE with a byte-order mark are read as well. Section and key names match without regard
// to letter case.
#pragma once

#include <memory>
#include <string>

namespace classement {

class SettingsFile {
 public:
  virtual ~SettingsFile() = default;

  // The value as text (UTF-8); `fallback` when the file, the section or the key is missing or the
  // value is empty.
  virtual std::string ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) = 0;

  // The value as a whole number: decimal, or hexadecimal after "0x", "0X" or "$". `fallback` when
  // missing, empty or not such a number (including one outside the 32-bit range).
  virtual int ReadInteger(const std::string& section, const std::string& key, int fallback) = 0;

  // Writes the value as decimal text: the key's line is replaced in place, or the key (and its
  // section) added; the rest of the file, its encoding and its line endings are kept. The file is
  // replaced atomically. Throws EStoreError with a message naming the file when it cannot be
  // written.
  virtual void WriteInteger(const std::string& section, const std::string& key, int value) = 0;
};

class SettingsFiles {
 public:
  virtual ~SettingsFiles() = default;
  // Binds a settings file by its Windows path. Never fails: a missing file reads as empty.
  virtual std::unique_ptr<SettingsFile> Open(const std::string& path) = 0;
};

}  // namespace classement
