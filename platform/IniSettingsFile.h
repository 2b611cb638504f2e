// The SettingsFile of SettingsFile.h over a file on this machine, on either system: each back end
// says where the file lies (its native path), this reads and writes it.
//
// The file is read afresh for every call. A file that cannot be read (missing, or no right to read
// it) reads as empty; a write never replaces a file it could not read first, so nothing in it is
// lost. See IniText.h for the syntax and TextCodec.h for the encodings.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/SettingsFile.h"

namespace classement {

// Reads a whole number as the settings files write them: decimal or, after "0x", "0X" or "$",
// hexadecimal, with an optional sign before it; nullopt for anything else, for nothing at all, and
// for values outside the 32-bit signed range.
std::optional<int> ParseSettingsInteger(std::string_view text);

class IniSettingsFile : public SettingsFile {
 public:
  // Where the file is now: its native path, or a failure (a missing folder, an ambiguous name).
  struct Location {
    std::string native;
    std::string failure;  // empty when `native` can be used
  };
  using Locator = std::function<Location()>;

  // `display_name` names the file in error messages (its Windows path).
  IniSettingsFile(Locator locate, std::string display_name, std::function<void(const std::string&)> written = {});

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& fallback) override;
  int ReadInteger(const std::string& section, const std::string& key, int fallback) override;
  void WriteInteger(const std::string& section, const std::string& key, int value) override;

 private:
  std::optional<std::string> Read(const std::string& section, const std::string& key);

  Locator locate_;
  std::string display_name_;
  std::function<void(const std::string&)> written_;
};

}  // namespace classement
