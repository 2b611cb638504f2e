// What a journal notes of a file before an operation on it: its size and its last write time, by
// native path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace classement {

struct FileFacts {
  std::int64_t size = 0;
  // The last write time in nanoseconds since 1970-01-01 00:00 UTC (Windows' 100-ns steps on
  // Windows).
  std::int64_t modified_ns = 0;
  bool operator==(const FileFacts&) const = default;
};

// The facts of the entry itself (a symbolic link is not followed); nullopt with `error` set to the
// system's code when it cannot be read.
std::optional<FileFacts> FileFactsAt(const std::string& native_path, int& error);

}  // namespace classement
