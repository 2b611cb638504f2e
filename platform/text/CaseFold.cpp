#include "platform/text/CaseFold.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/Utf8.h"

namespace classement::platform_text {
namespace {

// How a block of code points folds.
enum class Rule : std::uint8_t {
  kOffset,   // every code point of the block: plus `offset`
  kEvenUp,   // even code points fold to the next (odd) one; odd ones are already folded
  kOddUp,    // odd code points fold to the next (even) one
};

struct Block {
  char32_t first;
  char32_t last;
  Rule rule;
  std::int32_t offset;
};

// Sorted by `first`; single code points are blocks of one.
constexpr std::array kBlocks{
    Block{0x0041, 0x005A, Rule::kOffset, 0x20},     // A-Z
    Block{0x00B5, 0x00B5, Rule::kOffset, 0x0307},   // micro sign -> Greek mu
    Block{0x00C0, 0x00D6, Rule::kOffset, 0x20},     // À-Ö
    Block{0x00D8, 0x00DE, Rule::kOffset, 0x20},     // Ø-Þ
    Block{0x0100, 0x012F, Rule::kEvenUp, 0},        // Ā-į
    Block{0x0132, 0x0137, Rule::kEvenUp, 0},        // Ĳ-ķ
    Block{0x0139, 0x0148, Rule::kOddUp, 0},         // Ĺ-ň
    Block{0x014A, 0x0177, Rule::kEvenUp, 0},        // Ŋ-ŷ
    Block{0x0178, 0x0178, Rule::kOffset, 0x00FF - 0x0178},  // Ÿ -> ÿ
    Block{0x0179, 0x017E, Rule::kOddUp, 0},         // Ź-ž
    Block{0x017F, 0x017F, Rule::kOffset, 0x0073 - 0x017F},  // long s -> s
    Block{0x0345, 0x0345, Rule::kOffset, 0x03B9 - 0x0345},  // combining iota -> ι
    Block{0x0370, 0x0373, Rule::kEvenUp, 0},
    Block{0x0376, 0x0377, Rule::kEvenUp, 0},
    Block{0x037F, 0x037F, Rule::kOffset, 0x03F3 - 0x037F},
    Block{0x0386, 0x0386, Rule::kOffset, 0x03AC - 0x0386},
    Block{0x0388, 0x038A, Rule::kOffset, 0x03AD - 0x0388},
    Block{0x038C, 0x038C, Rule::kOffset, 0x03CC - 0x038C},
    Block{0x038E, 0x038F, Rule::kOffset, 0x03CD - 0x038E},
    Block{0x0391, 0x03A1, Rule::kOffset, 0x20},     // Α-Ρ
    Block{0x03A3, 0x03AB, Rule::kOffset, 0x20},     // Σ-Ϋ
    Block{0x03C2, 0x03C2, Rule::kOffset, 1},        // final sigma -> σ
    Block{0x03CF, 0x03CF, Rule::kOffset, 0x03D7 - 0x03CF},
    Block{0x03D0, 0x03D0, Rule::kOffset, 0x03B2 - 0x03D0},
    Block{0x03D1, 0x03D1, Rule::kOffset, 0x03B8 - 0x03D1},
    Block{0x03D5, 0x03D5, Rule::kOffset, 0x03C6 - 0x03D5},
    Block{0x03D6, 0x03D6, Rule::kOffset, 0x03C0 - 0x03D6},
    Block{0x03D8, 0x03EF, Rule::kEvenUp, 0},
    Block{0x03F0, 0x03F0, Rule::kOffset, 0x03BA - 0x03F0},
    Block{0x03F1, 0x03F1, Rule::kOffset, 0x03C1 - 0x03F1},
    Block{0x03F4, 0x03F4, Rule::kOffset, 0x03B8 - 0x03F4},
    Block{0x03F5, 0x03F5, Rule::kOffset, 0x03B5 - 0x03F5},
    Block{0x03F7, 0x03F7, Rule::kOffset, 1},
    Block{0x03F9, 0x03F9, Rule::kOffset, 0x03F2 - 0x03F9},
    Block{0x03FA, 0x03FA, Rule::kOffset, 1},
    Block{0x03FD, 0x03FF, Rule::kOffset, 0x037B - 0x03FD},
    Block{0x0400, 0x040F, Rule::kOffset, 0x50},     // Ѐ-Џ
    Block{0x0410, 0x042F, Rule::kOffset, 0x20},     // А-Я
    Block{0x0460, 0x0481, Rule::kEvenUp, 0},
    Block{0x048A, 0x04BF, Rule::kEvenUp, 0},
    Block{0x04C0, 0x04C0, Rule::kOffset, 0x04CF - 0x04C0},
    Block{0x04C1, 0x04CE, Rule::kOddUp, 0},
    Block{0x04D0, 0x052F, Rule::kEvenUp, 0},
    Block{0x0531, 0x0556, Rule::kOffset, 0x30},     // Armenian capitals
    Block{0x1E00, 0x1E95, Rule::kEvenUp, 0},
    Block{0x1E9B, 0x1E9B, Rule::kOffset, 0x1E61 - 0x1E9B},
    Block{0x1E9E, 0x1E9E, Rule::kOffset, 0x00DF - 0x1E9E},  // capital sharp s -> ß
    Block{0x1EA0, 0x1EFF, Rule::kEvenUp, 0},
    Block{0x1FBE, 0x1FBE, Rule::kOffset, 0x03B9 - 0x1FBE},
    Block{0x2126, 0x2126, Rule::kOffset, 0x03C9 - 0x2126},  // ohm sign -> ω
    Block{0x212A, 0x212A, Rule::kOffset, 0x006B - 0x212A},  // kelvin sign -> k
    Block{0x212B, 0x212B, Rule::kOffset, 0x00E5 - 0x212B},  // angstrom sign -> å
    Block{0xFF21, 0xFF3A, Rule::kOffset, 0x20},     // full-width A-Z
};

constexpr char32_t kEscapeBase = 0xDC80;  // lone surrogates stand for undecodable bytes

// Decodes the code point at `pos` and advances past it. An invalid, overlong, surrogate or
// truncated sequence yields its first byte escaped and advances by one byte.
char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, c = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, c = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, c = b0 & 0x07, minimum = 0x10000;
  }
  if (length == 0 || pos + static_cast<std::size_t>(length) > s.size()) {
    ++pos;
    return kEscapeBase + b0 - 0x80;
  }
  for (int i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kEscapeBase + b0 - 0x80;
    }
    c = (c << 6) | (b & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return kEscapeBase + b0 - 0x80;
  }
  pos += static_cast<std::size_t>(length);
  return c;
}

}  // namespace

char32_t FoldCodePoint(char32_t c) {
  if (c < 0x41) return c;
  if (c < 0x80) return (c <= 0x5A) ? c + 0x20 : c;
  // Binary search for the last block starting at or before c.
  std::size_t low = 0;
  std::size_t high = kBlocks.size();
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (kBlocks[mid].first <= c) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  if (low == 0) return c;
  const Block& block = kBlocks[low - 1];
  if (c > block.last) return c;
  switch (block.rule) {
    case Rule::kOffset:
      return static_cast<char32_t>(static_cast<std::int32_t>(c) + block.offset);
    case Rule::kEvenUp:
      return (c % 2 == 0) ? c + 1 : c;
    case Rule::kOddUp:
      return (c % 2 == 1) ? c + 1 : c;
  }
  return c;
}

std::string FoldName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t pos = 0;
  while (pos < name.size()) AppendUtf8(out, FoldCodePoint(NextCodePoint(name, pos)));
  return out;
}

bool FoldEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;  // most names are looked up as they were written
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[j]);
    if (x < 0x80 && y < 0x80) {  // the common case, without decoding
      if (x != y && ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z')) return false;
      ++i, ++j;
      continue;
    }
    if (FoldCodePoint(NextCodePoint(a, i)) != FoldCodePoint(NextCodePoint(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

namespace {

// Takes the bytes of a folded name and mixes them in eight at a time (the first byte lowest).
class FoldedBytesHash {
 public:
  void push_back(char byte) {
    word_ |= static_cast<std::uint64_t>(static_cast<unsigned char>(byte)) << (8 * filled_);
    ++bytes_;
    if (++filled_ == 8) Flush();
  }
  // `count` bytes at once (at most eight, the first lowest, the rest 0), only between whole words.
  void PushBytes(std::uint64_t word, unsigned count) {
    word_ = word;
    filled_ = count;
    bytes_ += count;
    if (filled_ == 8) Flush();
  }
  bool between_words() const { return filled_ == 0; }
  std::uint64_t Result() {
    if (filled_ > 0) Flush();
    Mix(bytes_);  // "a" and "a\0" differ
    std::uint64_t hash = hash_;
    hash ^= hash >> 32;
    hash *= 0xD6E8FEB86659FD93ULL;
    hash ^= hash >> 32;
    return hash;
  }

 private:
  void Mix(std::uint64_t word) {
    hash_ = (hash_ ^ word) * 0x9E3779B97F4A7C15ULL;
    hash_ ^= hash_ >> 29;
  }
  void Flush() {
    Mix(word_);
    word_ = 0;
    filled_ = 0;
  }

  std::uint64_t hash_ = 0x243F6A8885A308D3ULL;
  std::uint64_t word_ = 0;
  unsigned filled_ = 0;
  std::uint64_t bytes_ = 0;
};

// Eight ASCII bytes with the capitals A to Z made small, all at once: a byte's top bit is set in
// `from_a` when it is at least "A" and in `past_z` when it is past "Z" (no byte carries into the
// next, none being over 0x7F).
std::uint64_t AsciiLower8(std::uint64_t bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  const std::uint64_t from_a = bytes + kOnes * (0x80 - 'A');
  const std::uint64_t past_z = bytes + kOnes * (0x80 - 'Z' - 1);
  const std::uint64_t capitals = from_a & ~past_z & (kOnes * 0x80);
  return bytes | (capitals >> 2);
}

}  // namespace

std::size_t FoldHash(std::string_view name) {
  // The hash of the folded name's UTF-8 bytes (FoldName's result, made without allocating): names
  // that fold alike give the same bytes, even of different lengths (a Kelvin sign gives the "k" of
  // its ASCII peer). Runs of ASCII go up to eight bytes a step: the folder sets hash every name they
  // hold and every name looked up, several per letter.
  FoldedBytesHash hash;
  std::size_t pos = 0;
  while (pos < name.size()) {
    if (std::endian::native == std::endian::little && hash.between_words()) {
      const std::size_t left = name.size() - pos;
      const unsigned count = left < 8 ? static_cast<unsigned>(left) : 8;
      std::uint64_t block = 0;
      if (left >= 8) {
        std::memcpy(&block, name.data() + pos, sizeof block);
      } else if (name.size() >= 8) {
        // The last eight bytes of the name, of which the first 8 - left are already hashed.
        std::memcpy(&block, name.data() + name.size() - 8, sizeof block);
        block >>= 8 * (8 - left);
      } else {
        for (unsigned i = 0; i < count; ++i) {
          block |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[pos + i])) << (8 * i);
        }
      }
      if ((block & 0x8080808080808080ULL) == 0) {
        hash.PushBytes(AsciiLower8(block), count);
        pos += count;
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(name[pos]);
    if (byte < 0x80) {
      hash.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte));
      ++pos;
    } else {
      AppendUtf8(hash, FoldCodePoint(NextCodePoint(name, pos)));
    }
  }
  return static_cast<std::size_t>(hash.Result());
}

}  // namespace classement::platform_text
