// File names are UTF-8 texts everywhere in the program. The standard library's narrow calls would
// read them in the ANSI code page on Windows (even with the program's UTF-8 manifest), so every file
// the engine opens by name goes through a path built from UTF-8 explicitly.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace classement::paradox {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// std::fopen by a UTF-8 name.
inline std::FILE* OpenFileUtf8(const std::string& utf8, const char* mode) {
#ifdef _WIN32
  const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(PathFromUtf8(utf8).c_str(), wide_mode.c_str());
#else
  return std::fopen(utf8.c_str(), mode);
#endif
}

}  // namespace classement::paradox
