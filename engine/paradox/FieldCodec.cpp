/*
 * Turns the stored bytes of fixed-size fields into text, and numbers back into stored bytes.
 * Integers, dates and times are big-endian with the sign bit flipped, and doubles are altered so
 * that comparing bytes compares values; FixedValueText undoes this by type and passes the number
 * to a formatter. Doubles and BCD values meet in FormatDecimal and so get the same form.
 * IsNullValue has to be asked first, since FixedValueText does not recognise NULL: the zero bytes
 * of an empty long would read as -2147483648.
 */
#include "engine/paradox/FieldCodec.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace classement::paradox {
namespace {

constexpr int kSignificantDigits = 15;
constexpr std::int64_t kMsPerDay = 86400000;
// Any day that four bytes can hold; dates before 0001-01-01 do occur.
constexpr std::int64_t kFirstStoredDay = INT32_MIN;
constexpr std::int64_t kLastStoredDay = INT32_MAX;
constexpr std::int64_t kUnixEpochDay = 719163;  // day number of 1970-01-01

std::uint32_t BigEndian(const std::uint8_t* p, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = (value << 8) | p[i];
  return value;
}

// A set top bit marks a positive value and is simply cleared; a negative one has all its bits
// inverted. 1.0 is stored as BF F0 00... and gives back 3F F0 00..., while -1.0 is stored as 40 0F
// FF... and gives back BF F0 00...
double StoredDouble(const std::uint8_t* p) {
  std::uint8_t b[8];
  std::memcpy(b, p, 8);
  if (b[0] & 0x80) {
    b[0] &= 0x7F;
  } else {
    for (auto& byte : b) byte = static_cast<std::uint8_t>(~byte);
  }
  std::uint64_t bits = 0;
  for (auto byte : b) bits = (bits << 8) | byte;
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string TwoDigits(int value) {
  return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// Years before 1 (some tables hold them) get a minus sign, as ISO 8601 writes them.
std::string DateText(std::int64_t year, int month, int day) {
  std::string text = std::to_string(year < 0 ? -year : year);
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  if (year < 0) text.insert(0, 1, '-');
  return text + "-" + TwoDigits(month) + "-" + TwoDigits(day);
}

// Expects a time within one day: 3723045 gives 01:02:03.045 when with_millis is set and 01:02:03
// when it is not. A fraction of zero is left out.
std::string TimeText(std::int64_t ms, bool with_millis) {
  std::string text = TwoDigits(static_cast<int>(ms / 3600000)) + ":" +
                     TwoDigits(static_cast<int>(ms / 60000 % 60)) + ":" +
                     TwoDigits(static_cast<int>(ms / 1000 % 60));
  if (with_millis && ms % 1000 != 0) {
    const int millis = static_cast<int>(ms % 1000);
    text += "." + std::to_string(millis / 100) + TwoDigits(millis % 100);
  }
  return text;
}

// Reads 17 bytes: the first holds the sign and the number of decimals, the other 16 hold 32
// digits, high nibble first. A negative value has its digits complemented to 15, which must be
// undone before a nibble can be judged a digit.
bool BcdText(const std::uint8_t* p, std::string& out) {
  const int decimals = p[0] & 0x3F;
  if (decimals > 32) return false;
  const bool negative = (p[0] & 0x80) == 0;
  std::string digits;
  digits.reserve(32);
  for (int i = 0; i < 32; ++i) {
    int nibble = (i % 2 == 0) ? (p[1 + i / 2] >> 4) : (p[1 + i / 2] & 0x0F);
    if (negative) nibble = 15 - nibble;
    // Past the digits that the value really carries, some writers leave bytes that are no digit
    // at all; the value ends there.
    if (nibble > 9) break;
    digits.push_back(static_cast<char>('0' + nibble));
  }
  // Padding back to 32 digits keeps the point in place after an early end. With 2 decimals the
  // point stands after digit 30, so 27 zeros followed by 12345 give 123.45.
  digits.resize(32, '0');
  out = FormatDecimal(negative, std::move(digits), 32 - decimals);
  return true;
}

}  // namespace

bool IsNullValue(FieldType type, const std::uint8_t* bytes, int size) {
  // A BCD value carries a "not empty" bit beside its sign; every other type is NULL when all its
  // bytes are zero.
  if (type == FieldType::kBcd) return (bytes[0] & 0x40) == 0;
  for (int i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

std::string FormatDecimal(bool negative, std::string digits, int point) {
  std::size_t leading = 0;
  while (leading < digits.size() && digits[leading] == '0') ++leading;
  digits.erase(0, leading);
  // Each leading zero dropped moves the point left by one: 00123 with point 3 becomes 123 with
  // point 1, still 1.23.
  point -= static_cast<int>(leading);
  if (digits.size() > static_cast<std::size_t>(kSignificantDigits)) {
    const bool round_up = digits[kSignificantDigits] >= '5';
    digits.resize(kSignificantDigits);
    if (round_up) {
      int i = kSignificantDigits - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        // All fifteen digits were nines: they become 1 and fourteen zeros, and the point moves
        // right by one to match.
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++point;
      }
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // Zero has no digits left; returning here also keeps a minus sign off it.
  if (digits.empty()) return "0";
  std::string text = negative ? "-" : "";
  const int length = static_cast<int>(digits.size());
  // Three places for the point: digits 5 with point -1 give 0.05, 12 with point 4 give 1200, and
  // 1234 with point 2 give 12.34.
  if (point <= 0) {
    text += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= length) {
    text += digits + std::string(static_cast<std::size_t>(point - length), '0');
  } else {
    text += digits.substr(0, static_cast<std::size_t>(point)) + "." +
            digits.substr(static_cast<std::size_t>(point));
  }
  return text;
}

bool FormatDouble(double value, std::string& out) {
  if (!std::isfinite(value)) return false;
  char buffer[64];
  // Scientific form yields exactly fifteen digits, already rounded from the binary value, so
  // FormatDecimal has nothing more to round.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                    std::chars_format::scientific, kSignificantDigits - 1);
  if (result.ec != std::errc()) return false;
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const auto e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  const auto exponent_text = text.substr(e + 1);
  // from_chars does not accept a plus sign, so it is stepped over.
  const char* first = exponent_text.data() + (exponent_text[0] == '+' ? 1 : 0);
  std::from_chars(first, exponent_text.data() + exponent_text.size(), exponent);
  // One digit stands before the point in scientific form but none in FormatDecimal's, hence the +
  // 1: 1234.5 has exponent 3 and point 4.
  out = FormatDecimal(value < 0, std::move(digits), exponent + 1);
  return true;
}

std::string HexText(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

bool DayNumberOfDate(int year, int month, int day, std::int32_t& day_number) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  // Days from civil (proleptic Gregorian), counted from 1970-01-01, then moved to our epoch.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t unix_days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
  day_number = static_cast<std::int32_t>(unix_days + kUnixEpochDay);
  return true;
}

bool DateOfDayNumber(std::int64_t day_number, std::int64_t& year, int& month, int& day) {
  if (day_number < kFirstStoredDay || day_number > kLastStoredDay) return false;
  const std::int64_t z = day_number - kUnixEpochDay + 719468;
  // Integer division rounds toward zero, so a negative day is shifted first to land in the era
  // below; doe then stays within 0..146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return true;
}

bool FixedValueText(FieldType type, const std::uint8_t* bytes, int size, std::string& out) {
  switch (type) {
    case FieldType::kShort:
      // Flipping the top bit brings back the signed value: 80 05 gives 5 and 7F FF gives -1.
      out = std::to_string(static_cast<std::int16_t>(BigEndian(bytes, 2) ^ 0x8000u));
      return true;
    case FieldType::kLong:
    case FieldType::kAutoInc:
      out = std::to_string(static_cast<std::int32_t>(BigEndian(bytes, 4) ^ 0x80000000u));
      return true;
    case FieldType::kNumber:
    case FieldType::kCurrency:
      return FormatDouble(StoredDouble(bytes), out);
    case FieldType::kDate: {
      std::int64_t year = 0;
      int month = 0, day = 0;
      const auto days = static_cast<std::int32_t>(BigEndian(bytes, 4) ^ 0x80000000u);
      if (!DateOfDayNumber(days, year, month, day)) return false;
      out = DateText(year, month, day);
      return true;
    }
    case FieldType::kTime: {
      const auto ms = static_cast<std::int32_t>(BigEndian(bytes, 4) ^ 0x80000000u);
      if (ms < 0 || ms >= kMsPerDay) return false;
      out = TimeText(ms, true);
      return true;
    }
    case FieldType::kTimestamp: {
      const double ms = StoredDouble(bytes);
      constexpr double kLimit = static_cast<double>(kLastStoredDay) * kMsPerDay;
      // The range is tested before the cast, because converting a double that the integer type
      // cannot hold is undefined.
      if (!(ms > -kLimit && ms < kLimit)) return false;  // NaN too
      const auto whole = static_cast<std::int64_t>(std::floor(ms));
      std::int64_t days = whole / kMsPerDay;
      std::int64_t in_day = whole % kMsPerDay;
      // The remainder takes the sign of the dividend, but -1 ms is the last millisecond of the day
      // before: day -1 and 86399999, not day 0 and -1.
      if (in_day < 0) in_day += kMsPerDay, --days;
      std::int64_t year = 0;
      int month = 0, day = 0;
      if (!DateOfDayNumber(days, year, month, day)) return false;
      out = DateText(year, month, day) + " " + TimeText(in_day, false);
      return true;
    }
    case FieldType::kLogical:
      if (bytes[0] == 0x80 || bytes[0] == 0x81) {
        out = bytes[0] == 0x81 ? "True" : "False";
        return true;
      }
      return false;
    case FieldType::kBcd:
      return BcdText(bytes, out);
    case FieldType::kBytes:
      out = HexText(bytes, static_cast<std::size_t>(size));
      return true;
    default:
      return false;
  }
}

void EncodeShort(std::int16_t value, std::uint8_t* out) {
  const auto bits = static_cast<std::uint16_t>(static_cast<std::uint16_t>(value) ^ 0x8000u);
  out[0] = static_cast<std::uint8_t>(bits >> 8);
  out[1] = static_cast<std::uint8_t>(bits);
}

void EncodeLong(std::int32_t value, std::uint8_t* out) {
  const std::uint32_t bits = static_cast<std::uint32_t>(value) ^ 0x80000000u;
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(bits >> (24 - 8 * i));
}

void EncodeDate(std::int32_t day_number, std::uint8_t* out) { EncodeLong(day_number, out); }

// The inverse of StoredDouble. Positive zero is stored as 80 followed by seven zero bytes, so it
// stays apart from the all-zero NULL.
void EncodeDouble(double value, std::uint8_t* out) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  if (out[0] & 0x80) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
  } else {
    out[0] |= 0x80;
  }
}

}  // namespace classement::paradox
