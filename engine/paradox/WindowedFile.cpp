#include "engine/paradox/WindowedFile.h"

#include "engine/paradox/NativePath.h"

#include <climits>
#include <filesystem>
#include <system_error>

namespace classement::paradox {
namespace {
// Large enough that a scan makes few reads, small enough to be of no account beside the caller.
constexpr std::size_t kWindowBytes = 256 * 1024;
}  // namespace

std::unique_ptr<WindowedFile> WindowedFile::Open(const std::string& path) {
  std::error_code error;
  const std::filesystem::path native = PathFromUtf8(path);
  if (!std::filesystem::is_regular_file(native, error)) return nullptr;
  const auto size = std::filesystem::file_size(native, error);
  if (error) return nullptr;
  std::unique_ptr<std::FILE, Closer> file(OpenFileUtf8(path, "rb"));
  if (!file) return nullptr;
  // Our own window does the buffering; the stream's buffer would only copy twice.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return std::unique_ptr<WindowedFile>(new WindowedFile(std::move(file), size));
}

WindowedFile::WindowedFile(std::unique_ptr<std::FILE, Closer> file, std::uint64_t size)
    : file_(std::move(file)), size_(size) {}

bool WindowedFile::ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* out) {
  if (offset > size_ || length > size_ - offset) return false;
  if (length == 0) return true;
  if (offset > static_cast<std::uint64_t>(LONG_MAX)) return false;
  if (std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, length, file_.get()) == length;
}

const std::uint8_t* WindowedFile::View(std::uint64_t offset, std::size_t length) {
  if (offset > size_ || length > size_ - offset) return nullptr;
  if (offset >= window_start_ && offset - window_start_ + length <= window_length_) {
    return window_.data() + (offset - window_start_);
  }
  // A small file needs no more room than its own size.
  const std::size_t window = size_ < kWindowBytes ? static_cast<std::size_t>(size_) : kWindowBytes;
  const std::size_t capacity = length > window ? length : window;
  if (window_.size() < capacity) window_.resize(capacity);
  const std::uint64_t available = size_ - offset;
  const std::size_t fill = available < capacity ? static_cast<std::size_t>(available) : capacity;
  window_length_ = 0;
  if (!ReadAt(offset, fill, window_.data())) return nullptr;
  window_start_ = offset;
  window_length_ = fill;
  return window_.data();
}

}  // namespace classement::paradox
