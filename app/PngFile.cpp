/*
 * Encodes RGB rows as a PNG held in memory. EncodePng puts a filter byte before each row, passes
 * the whole to ZlibCompress and wraps the result in chunks, each with its length and CRC.
 * ZlibCompress looks for earlier copies of the text through a hash table and sends literals and
 * matches to BitWriter as one deflate block. Bit order matters throughout: numbers go out from
 * their lowest bit, Huffman codes from their highest.
 */
#include "app/PngFile.h"

#include <algorithm>
#include <array>

namespace classement {
namespace {

// The table is built once, on the first call, and holds the CRC of each byte value, so the loop
// handles a byte at a time instead of a bit.
std::uint32_t Crc32(const std::string& bytes) {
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
  for (char byte : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void BigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts the data alone, while the CRC covers the four type letters and the data. This
// is why both are joined in body first.
void Chunk(std::string& file, const char* type, const std::string& data) {
  BigEndian(file, static_cast<std::uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  file += body;
  BigEndian(file, Crc32(body));
}

// Bits from the least significant, as deflate packs them.
class BitWriter {
 public:
  void Bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  // A Huffman code, sent from its most significant bit.
  void Code(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  // The last partial byte is padded with zero bits. Call this once, at the end: the pending bits
  // are not cleared.
  std::string Finish() {
    if (filled_ > 0) out_ += static_cast<char>(byte_);
    return out_;
  }

 private:
  void Bit(std::uint32_t bit) {
    byte_ |= bit << filled_;
    if (++filled_ == 8) {
      out_ += static_cast<char>(byte_);
      byte_ = 0;
      filled_ = 0;
    }
  }
  std::string out_;
  std::uint32_t byte_ = 0;
  int filled_ = 0;
};

// The fixed literal/length code of a symbol 0..287.
void FixedSymbol(BitWriter& out, int symbol) {
  // The four ranges follow deflate's fixed code. Symbol 65 is sent as 0x71 on 8 bits, symbol 200
  // as 0x1C8 on 9 bits, and symbol 256, the end of the block, as seven zero bits.
  if (symbol < 144) {
    out.Code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    out.Code(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    out.Code(symbol - 256, 7);
  } else {
    out.Code(0xC0 + symbol - 280, 8);
  }
}

// Base and extra tables are read with the same index: the base is the smallest value of a code,
// the extra count is how many bits then give the offset from it.
constexpr int kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[] = {1,   2,   3,   4,   5,    7,    9,    13,   17,   25,   33,    49,    65,    97,    129,
                                 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                  6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Needs a length of 3 to 258 and a distance of 1 to 32768; the downward searches stop because the
// first bases are 3 and 1. Length 20 gives code 12, sent as symbol 269 with offset 1 on 2 bits.
// Distance 100 gives code 13 with offset 3 on 5 bits.
void Match(BitWriter& out, int length, int distance) {
  int code = 28;
  while (kLengthBase[code] > length) --code;
  FixedSymbol(out, 257 + code);
  out.Bits(static_cast<std::uint32_t>(length - kLengthBase[code]), kLengthExtra[code]);
  int distance_code = 29;
  while (kDistanceBase[distance_code] > distance) --distance_code;
  out.Code(static_cast<std::uint32_t>(distance_code), 5);
  out.Bits(static_cast<std::uint32_t>(distance - kDistanceBase[distance_code]), kDistanceExtra[distance_code]);
}

}  // namespace

std::string ZlibCompress(const std::string& data) {
  constexpr int kWindow = 32768;
  constexpr int kMaxMatch = 258;
  constexpr int kHashBits = 16;
  // For each hash, the latest position where it was seen, or -1. A newer position replaces the
  // older one, so a single candidate is tried and it is the nearest.
  std::vector<int> last(1 << kHashBits, -1);
  const auto hash = [&data](std::size_t at) {
    const std::uint32_t key = static_cast<std::uint8_t>(data[at]) | static_cast<std::uint8_t>(data[at + 1]) << 8 |
                              static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[at + 2])) << 16;
    // Multiplying spreads the three bytes over the word, and the top 16 bits index the table.
    // Callers must check that three bytes remain.
    return (key * 2654435761u) >> (32 - kHashBits);
  };
  BitWriter out;
  out.Bits(1, 1);  // the last block
  out.Bits(1, 2);  // fixed Huffman codes
  std::size_t at = 0;
  while (at < data.size()) {
    int length = 0;
    int distance = 0;
    if (at + 3 <= data.size()) {
      const std::uint32_t h = hash(at);
      const int candidate = last[h];
      last[h] = static_cast<int>(at);
      if (candidate >= 0 && static_cast<int>(at) - candidate <= kWindow) {
        // Different bytes can share a hash, so the texts are compared. The copy may run into the
        // text being coded: seven equal bytes become one literal, then a match of length 6 at
        // distance 1.
        const std::size_t limit = std::min<std::size_t>(kMaxMatch, data.size() - at);
        std::size_t n = 0;
        while (n < limit && data[candidate + n] == data[at + n]) ++n;
        if (n >= 3) {
          length = static_cast<int>(n);
          distance = static_cast<int>(at) - candidate;
        }
      }
    }
    if (length == 0) {
      FixedSymbol(out, static_cast<std::uint8_t>(data[at]));
      ++at;
      continue;
    }
    Match(out, length, distance);
    // The positions inside the match join the table, so that later text finds them.
    for (std::size_t i = at + 1; i < at + static_cast<std::size_t>(length) && i + 3 <= data.size(); ++i) {
      last[hash(i)] = static_cast<int>(i);
    }
    at += static_cast<std::size_t>(length);
  }
  FixedSymbol(out, 256);  // end of block
  std::string zlib("\x78\x01", 2);
  zlib += out.Finish();
  // The stream ends with the Adler-32 checksum of the uncompressed data, high byte first. Since a
  // starts at 1, empty data gives 1.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (char c : data) {
    a = (a + static_cast<std::uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  BigEndian(zlib, b << 16 | a);
  return zlib;
}

// The vector must hold at least width × height × 3 bytes, as rows are copied without a check. A
// picture of 2 by 1 pixels gives 7 raw bytes: the filter byte and two pixels.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
  std::string raw;  // each row: filter type 0, then its pixels
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  raw.reserve((row_bytes + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(rgb.data()) + static_cast<std::size_t>(y) * row_bytes, row_bytes);
  }
  std::string file("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  BigEndian(header, static_cast<std::uint32_t>(width));
  BigEndian(header, static_cast<std::uint32_t>(height));
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  Chunk(file, "IHDR", header);
  Chunk(file, "IDAT", ZlibCompress(raw));
  Chunk(file, "IEND", "");
  return file;
}

}  // namespace classement
