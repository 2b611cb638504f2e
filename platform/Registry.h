// The registry under HKEY_LOCAL_MACHINE, as far as the utility uses it: one key, text values.
#pragma once

#include <memory>
#include <string>

namespace classement {

class RegistryKey {
 public:
  virtual ~RegistryKey() = default;  // closes the key

  // The text value of that name ("" names the default value); empty when absent. Throws
  // EStoreError when the value exists but is not text.
  virtual std::string ReadString(const std::string& name) = 0;

  // Writes a text value ("" names the default value), saving the store at once. Throws EStoreError
  // when it cannot be written.
  virtual void WriteString(const std::string& name, const std::string& value) = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;

  // Opens a key below HKEY_LOCAL_MACHINE by its path ("\SOFTWARE\...\Vantrope.exe"; a leading "\"
  // is ignored, names match without regard to case) with read and write access. Without `create`
  // a missing key gives nullptr. With `create` a missing key (and its parents) is created; throws
  // EStoreError when that cannot be done.
  virtual std::unique_ptr<RegistryKey> OpenKey(const std::string& path, bool create) = 0;
};

}  // namespace classement
