/*
 * Builds a whole PNG file in memory from packed RGB rows. The rows are copied with a filter byte
 * in front of each, then wrapped in a zlib stream of uncompressed blocks closed by an Adler-32;
 * that stream is the data of the IDAT chunk, between IHDR and IEND. Chunk puts the length, the
 * type and the CRC around the data it is given.
 */
#include "app/win32/PngFile.h"

#include <array>

namespace classement::win32 {
namespace {

std::uint32_t Crc32(const std::string& bytes, std::size_t from) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    crc = table[(crc ^ static_cast<std::uint8_t>(bytes[i])) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

void BigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void Chunk(std::string& file, const char* type, const std::string& data) {
  // The length counts the data alone, while the CRC covers the four type bytes as well: IEND has
  // length 0 and still a CRC over its name.
  BigEndian(file, static_cast<std::uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  file += body;
  BigEndian(file, Crc32(body, 0));
}

}  // namespace

std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
  std::string raw;  // each row: filter type 0, then its pixels
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(rgb.data()) + y * row_bytes, row_bytes);
  }
  // zlib: a header, stored deflate blocks of at most 65535 bytes, the Adler-32 of the data.
  std::string zlib("\x78\x01", 2);
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
    // A picture of 200 by 120 gives 120 * 601 = 72120 raw bytes: a first block of 65535 with flag
    // 0, then one of 6585 with flag 1. The length and its complement go low byte first, unlike the
    // other integers here.
    const bool last = at + length >= raw.size();
    zlib += static_cast<char>(last ? 1 : 0);
    zlib += static_cast<char>(length & 0xFF);
    zlib += static_cast<char>(length >> 8);
    zlib += static_cast<char>(~length & 0xFF);
    zlib += static_cast<char>((~length >> 8) & 0xFF);
    zlib.append(raw, at, length);
    if (raw.empty()) break;
  }
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (char c : raw) {
    a = (a + static_cast<std::uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  BigEndian(zlib, b << 16 | a);

  std::string file("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  BigEndian(header, static_cast<std::uint32_t>(width));
  BigEndian(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  Chunk(file, "IHDR", header);
  Chunk(file, "IDAT", zlib);
  Chunk(file, "IEND", "");
  return file;
}

}  // namespace classement::win32
