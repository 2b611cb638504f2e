/*
 * Tells a file's encoding from its bytes and turns text into UTF-8 and back, one code point at a
 * time. Both directions and the validity check read UTF-8 through NextUtf8, which moves on by at
 * least one byte per call, so their loops end on broken input too. DecodeText and EncodeText
 * neither skip nor add a signature: the caller detects the encoding, drops SignatureSize bytes
 * before decoding, and puts Signature in front of the encoded text. Nothing is shared between
 * calls but a constant table.
 */
#include "platform/text/TextCodec.h"
#include "platform/Utf8.h"

#include <array>
#include <cstdint>

namespace classement::platform_text {
namespace {

// Windows-1252 bytes 0x80-0x9F; the unassigned ones keep their own number.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The next code point of valid-or-not UTF-8; U+FFFD for a broken sequence (one byte consumed).
char32_t NextUtf8(std::string_view s, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  // Length 0 marks a byte that cannot start a sequence: a continuation byte (0x80-0xBF) or 0xF8
  // and above.
  int length = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 1) {
    ++pos;
    return b0;
  }
  if (length == 0 || pos + static_cast<std::size_t>(length) > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
  // E2 82 AC starts with 2, becomes 0x82 after the second byte and 0x20AC after the third.
  char32_t c = b0 & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates and numbers past the end of Unicode. C0 80 would give 0,
  // below the minimum of 0x80 for two bytes; its 80 is then read again and is broken in its turn.
  if (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += static_cast<std::size_t>(length);
  return c;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t before = pos;
    if (NextUtf8(bytes, pos) == 0xFFFD) {
      // A literal U+FFFD is three bytes long; a broken sequence advances by one.
      if (pos - before != 3) return false;
    }
  }
  return true;
}

Encoding DetectEncoding(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return Encoding::kUtf8Signed;
  if (bytes.starts_with("\xFF\xFE")) return Encoding::kUtf16Le;
  bool ascii = true;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (!ascii && IsValidUtf8(bytes)) return Encoding::kUtf8;
  // Pure ASCII and an empty file end here as well. They read the same as UTF-8, but a later
  // EncodeText with kAnsi writes "?" for what Windows-1252 lacks, so a caller wanting UTF-8 for
  // them must choose it itself.
  return Encoding::kAnsi;
}

std::size_t SignatureSize(Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf8Signed: return 3;
    case Encoding::kUtf16Le: return 2;
    default: return 0;
  }
}

std::string Signature(Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf8Signed: return "\xEF\xBB\xBF";
    case Encoding::kUtf16Le: return "\xFF\xFE";
    default: return "";
  }
}

std::string DecodeText(std::string_view bytes, Encoding encoding) {
  std::string out;
  switch (encoding) {
    case Encoding::kUtf8:
    case Encoding::kUtf8Signed: {
      std::size_t pos = 0;
      while (pos < bytes.size()) AppendUtf8(out, NextUtf8(bytes, pos));
      return out;
    }
    case Encoding::kAnsi:
      for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        AppendUtf8(out, (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : b);
      }
      return out;
    case Encoding::kUtf16Le: {
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
        // A pair needs a whole second unit, hence i + 3; a high surrogate at the very end falls
        // through to U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
          const char16_t low = static_cast<char16_t>(static_cast<unsigned char>(bytes[i + 2]) |
                                                     (static_cast<unsigned char>(bytes[i + 3]) << 8));
          if (low >= 0xDC00 && low <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2 passes
            // over the low half.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00));
            i += 2;
            continue;
          }
        }
        // After a lone surrogate only its own two bytes are consumed, so the next unit is still
        // read as a character.
        AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? 0xFFFD : unit);
      }
      if (bytes.size() % 2 != 0) AppendUtf8(out, 0xFFFD);
      return out;
    }
  }
  return out;
}

std::string EncodeText(std::string_view utf8, Encoding encoding) {
  // The text is read and written again rather than copied, so broken sequences leave as U+FFFD and
  // the output is well formed.
  if (encoding == Encoding::kUtf8 || encoding == Encoding::kUtf8Signed) {
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) AppendUtf8(out, NextUtf8(utf8, pos));
    return out;
  }
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = NextUtf8(utf8, pos);
    if (encoding == Encoding::kUtf16Le) {
      auto put = [&out](char32_t unit) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>((unit >> 8) & 0xFF));
      };
      if (c >= 0x10000) {
        put(0xD800 + ((c - 0x10000) >> 10));
        put(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        put(c);
      }
      continue;
    }
    // 0x80-0x9F is left to the table: U+0081 is found there and goes back to byte 0x81, while
    // U+0085 has no entry and becomes "?".
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char replacement = '?';
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
      if (kHighControls[i] == c) replacement = static_cast<char>(0x80 + i);
    }
    out.push_back(replacement);
  }
  return out;
}

}  // namespace classement::platform_text
