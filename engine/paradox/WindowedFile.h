// A read-only file read through one fixed-size window, so that a sequential walk over a table of any
// size costs a few large reads and a constant amount of memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace classement::paradox {

class WindowedFile {
 public:
  // Opens `path` for reading. Returns nullptr when it cannot be opened or is not a regular file.
  static std::unique_ptr<WindowedFile> Open(const std::string& path);

  std::uint64_t Size() const { return size_; }

  // `length` bytes at `offset`, valid until the next call on this object; nullptr when the range
  // passes the end of the file or the read fails. Ranges inside the current window cost nothing.
  const std::uint8_t* View(std::uint64_t offset, std::size_t length);

  // Copies `length` bytes at `offset` into `out` without disturbing the window; false when the
  // range passes the end of the file or the read fails.
  bool ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* out);

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  WindowedFile(std::unique_ptr<std::FILE, Closer> file, std::uint64_t size);

  std::unique_ptr<std::FILE, Closer> file_;
  std::uint64_t size_;
  std::vector<std::uint8_t> window_;
  std::uint64_t window_start_ = 0;
  std::size_t window_length_ = 0;
};

}  // namespace classement::paradox
