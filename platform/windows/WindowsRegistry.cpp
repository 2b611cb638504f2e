// The Registry of Registry.h on the real HKEY_LOCAL_MACHINE.
//
// Which view: the 32-bit one (KEY_WOW64_32KEY). The product is a 32-bit program: its installer
// wrote its App Paths key through the 32-bit view (on a 64-bit Windows, under
// SOFTWARE\WOW6432Node), and the product reads it there. Our program is 64-bit, so without the flag
// it would read and repair another key than the product's. On a 32-bit Windows the flag changes
// nothing.
#include "platform/windows/Win32.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Errors.h"
#include "platform/Platform.h"
#include "platform/windows/SystemErrors.h"
#include "platform/windows/WideText.h"

namespace classement::platform_windows {
namespace {

constexpr REGSAM kAccess = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_32KEY;

std::string KeyName(const std::string& path) {
  return "HKEY_LOCAL_MACHINE\\" + (path.starts_with('\\') ? path.substr(1) : path);
}

std::wstring SubKey(const std::string& path) {
  std::string_view rest(path);
  while (rest.starts_with('\\')) rest.remove_prefix(1);
  return Widen(rest);
}

std::string ValueName(const std::string& name) {
  return name.empty() ? std::string("par défaut") : "\"" + name + "\"";
}

class WindowsRegistryKey : public RegistryKey {
 public:
  WindowsRegistryKey(HKEY key, std::string path) : key_(key), path_(std::move(path)) {}
  ~WindowsRegistryKey() override { RegCloseKey(key_); }
  WindowsRegistryKey(const WindowsRegistryKey&) = delete;
  WindowsRegistryKey& operator=(const WindowsRegistryKey&) = delete;

  std::string ReadString(const std::string& name) override {
    const std::wstring wide_name = Widen(name);
    for (int attempt = 0; attempt < 4; ++attempt) {
      DWORD type = 0;
      DWORD size = 0;
      LONG result = RegQueryValueExW(key_, wide_name.c_str(), nullptr, &type, nullptr, &size);
      if (result == ERROR_FILE_NOT_FOUND) return "";
      if (result != ERROR_SUCCESS) Failed("lire la valeur " + ValueName(name), static_cast<DWORD>(result));
      if (type != REG_SZ) {
        throw EStoreError("La valeur " + ValueName(name) + " de la clé " + KeyName(path_) + " n'est pas du texte");
      }
      std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
      DWORD got = static_cast<DWORD>(data.size() * sizeof(wchar_t));
      result = RegQueryValueExW(key_, wide_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
      if (result == ERROR_MORE_DATA) continue;  // grown in the meantime
      if (result == ERROR_FILE_NOT_FOUND) return "";
      if (result != ERROR_SUCCESS) Failed("lire la valeur " + ValueName(name), static_cast<DWORD>(result));
      std::wstring text(data.data(), got / sizeof(wchar_t));
      // A stored text may or may not carry its final zero.
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      return Narrow(text);
    }
    Failed("lire la valeur " + ValueName(name), ERROR_MORE_DATA);
  }

  void WriteString(const std::string& name, const std::string& value) override {
    const std::wstring text = Widen(value);
    const LONG result = RegSetValueExW(key_, Widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    if (result != ERROR_SUCCESS) Failed("écrire la valeur " + ValueName(name), static_cast<DWORD>(result));
    RegFlushKey(key_);  // the repaired key must outlive a power cut as the files do
  }

 private:
  [[noreturn]] void Failed(const std::string& what, DWORD error) {
    throw EStoreError("Impossible de " + what + " de la clé " + KeyName(path_) + " : " + DescribeWin32Error(error));
  }

  HKEY key_;
  std::string path_;
};

class WindowsRegistry : public Registry {
 public:
  std::unique_ptr<RegistryKey> OpenKey(const std::string& path, bool create) override {
    HKEY key = nullptr;
    if (!create) {
      // A key that exists but cannot be opened for reading and writing counts as absent.
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SubKey(path).c_str(), 0, kAccess, &key) != ERROR_SUCCESS) return nullptr;
      return std::make_unique<WindowsRegistryKey>(key, path);
    }
    const LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, SubKey(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        kAccess, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) {
      throw EStoreError("Impossible de créer la clé " + KeyName(path) + " : " +
                        DescribeWin32Error(static_cast<DWORD>(result)));
    }
    return std::make_unique<WindowsRegistryKey>(key, path);
  }
};

}  // namespace
}  // namespace classement::platform_windows

namespace classement {

std::unique_ptr<Registry> NewRegistry(const std::string& /*prefix*/) {
  return std::make_unique<platform_windows::WindowsRegistry>();
}

}  // namespace classement
