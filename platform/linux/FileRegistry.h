// The Registry of Registry.h kept in one registry-export file (<prefix>/system.reg, see RegText.h).
//
// Every call reads the file afresh and every write replaces it atomically (a temporary name, synced,
// then renamed), so a crash leaves the old store or the new one. A missing file is an empty store;
// it is created (UTF-8, CRLF) on the first write, in the prefix folder, which must exist. A file that
// cannot be understood is never overwritten: every call on it throws EStoreError saying where.
//
// Processes sharing the store take turns (StoreLock): a read sees the store between two changes,
// and a key opened to be created is the one writer's until it is closed, so that another process
// finds it with every value written through it, or not at all.
#pragma once

#include <memory>
#include <string>

#include "platform/Registry.h"

namespace classement::platform_linux {

class FileRegistry : public Registry {
 public:
  explicit FileRegistry(std::string native_file);
  std::unique_ptr<RegistryKey> OpenKey(const std::string& path, bool create) override;

 private:
  std::string file_;
};

}  // namespace classement::platform_linux
