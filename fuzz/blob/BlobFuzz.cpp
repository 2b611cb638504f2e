// libFuzzer target for the .MB reader (BlobFile). An input is two references to try as they are
// (each a little-endian u32 reference and u32 length, 16 bytes in all), then the .MB file itself.
// Besides those two, every blob that the file's own blocks describe is read: a single blob at each
// block of that type, and every used slot of each block of packed blobs. The only acceptable
// failure is a ParadoxError; a blob that reads must be exactly the bytes its block places, so a
// read one byte off is a finding too, as is a crash, a sanitizer report or a hang.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/paradox/BlobFile.h"
#include "engine/paradox/ParadoxTable.h"

namespace {

using classement::paradox::BlobFile;
using classement::paradox::ParadoxError;

constexpr std::size_t kBlock = 4096;

std::string ScratchFolder() {
  std::error_code error;
  const bool in_memory = std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0;
  std::string pattern = std::string(in_memory ? "/dev/shm" : "/tmp") + "/classement-blob-fuzz-XXXXXX";
  const char* made = mkdtemp(pattern.data());
  if (made == nullptr) abort();
  static std::string folder;
  folder = made;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return folder;
}

std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Reads the blob; when it reads, it must be `expected` (unless no expectation is given).
void Check(BlobFile& blobs, std::uint32_t reference, std::uint32_t length, const std::string_view* expected) {
  try {
    const std::string data = blobs.Read(reference, length);
    if (data.size() != length) abort();
    if (expected != nullptr && data != *expected) abort();
  } catch (const ParadoxError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = ScratchFolder();
  if (size < 16) return 0;
  const std::string_view mb(reinterpret_cast<const char*>(data) + 16, size - 16);
  const std::string table = folder + "/FUZZ.DB";
  {
    std::FILE* file = std::fopen((folder + "/fuzz.MB").c_str(), "wb");
    if (file == nullptr) abort();
    if (!mb.empty() && std::fwrite(mb.data(), 1, mb.size(), file) != mb.size()) abort();
    std::fclose(file);
  }
  auto blobs = BlobFile::OpenBeside(table);
  if (!blobs) return 0;
  Check(*blobs, U32(data), U32(data + 4), nullptr);
  Check(*blobs, U32(data + 8), U32(data + 12), nullptr);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(mb.data());
  for (std::size_t block = kBlock; block + 12 <= mb.size(); block += kBlock) {
    if (bytes[block] == 2 && block + 9 <= mb.size()) {
      const std::uint32_t length = U32(bytes + block + 3);
      const std::string_view expected = mb.substr(block + 9, length);
      Check(*blobs, static_cast<std::uint32_t>(block) | 0xFF, length, expected.size() == length ? &expected : nullptr);
    } else if (bytes[block] == 3) {
      for (std::size_t slot = 0; slot < 64 && block + 12 + slot * 5 + 5 <= mb.size(); ++slot) {
        const std::uint8_t* entry = bytes + block + 12 + slot * 5;
        if (entry[1] == 0) continue;
        const std::uint32_t length = (entry[1] - 1u) * 16u + entry[4];
        const std::string_view expected = mb.substr(std::min(mb.size(), block + entry[0] * 16u), length);
        Check(*blobs, static_cast<std::uint32_t>(block | slot), length, expected.size() == length ? &expected : nullptr);
      }
    }
  }
  return 0;
}
