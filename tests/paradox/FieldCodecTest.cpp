// Value encodings: the decimal text rules, dates on both sides of the epoch, and every fixed-size
// type through encode then decode, with the boundary values that sign-bit flipping gets wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/paradox/FieldCodec.h"

namespace classement::paradox {
namespace {

// The value is 0.digits times ten to the power of point: "430" with point 3 is 430, and "123" with
// point -2 is 0.00123. Rounding applies to significant digits, so the sixteen digits
// 1234567890123456 become 1234567890123460, the last place being filled with a zero. Sixteen nines
// with point 1 round up to a one and zeros, which moves the point one place and gives 10.
TEST(FormatDecimal, RoundsToFifteenDigitsAndDropsNeedlessZeros) {
  struct Case {
    bool negative;
    const char* digits;
    int point;
    const char* expected;
  } cases[] = {
      {false, "430", 3, "430"},
      {false, "4300", 3, "430"},            // 430.0
      {false, "000123", 4, "1.23"},         // leading zeros move the point
      {true, "123", 1, "-1.23"},
      {false, "123", -2, "0.00123"},
      {false, "5", 4, "5000"},
      {false, "1229999999999999980", 0, "0.123"},  // beyond 15 digits: rounded
      {false, "9999999999999999", 1, "10"},        // carry into a new digit
      {true, "0000", 2, "0"},                      // no negative zero
      {false, "", 0, "0"},
      {false, "123456789012345", 15, "123456789012345"},
      {false, "1234567890123456", 16, "1234567890123460"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDecimal(c.negative, c.digits, c.point), c.expected) << c.digits << " @" << c.point;
  }
}

// Fifteen significant digits hide binary noise: 0.1 + 0.2 is stored as slightly more than 0.3 and
// still prints "0.3". Very large and very small values are written out with their zeros rather
// than an exponent.
TEST(FormatDouble, PlainDecimalWithoutExponent) {
  struct Case {
    double value;
    const char* expected;
  } cases[] = {
      {430.0, "430"},    {-200.0, "-200"}, {200.36, "200.36"}, {-1.387, "-1.387"},
      {0.1 + 0.2, "0.3"}, {1e20, "100000000000000000000"}, {1.5e-7, "0.00000015"},
      {-0.0, "0"},       {0.0, "0"},       {19.68503937007874, "19.6850393700787"},
  };
  for (const auto& c : cases) {
    std::string text;
    // The text is compared only after a true result, since false means that the value has no
    // decimal form.
    ASSERT_TRUE(FormatDouble(c.value, text)) << c.value;
    EXPECT_EQ(text, c.expected);
  }
  std::string text;
  // NaN and infinity are reported through the return value, not as some special text.
  EXPECT_FALSE(FormatDouble(std::numeric_limits<double>::quiet_NaN(), text));
  EXPECT_FALSE(FormatDouble(std::numeric_limits<double>::infinity(), text));
}

// Day 1 is 1 January of year 1, and the Gregorian leap rule is applied back to there. From 1970 to
// 2018 there are 48 years with 12 leap days, 17532 days, which takes 719163 to 736695.
TEST(DayNumbers, KnownDatesBothWays) {
  struct Case {
    int year, month, day;
    std::int32_t number;
  } cases[] = {
      {1, 1, 1, 1}, {1970, 1, 1, 719163}, {2018, 1, 1, 736695}, {2000, 2, 29, 730179}, {9999, 12, 31, 3652059},
  };
  for (const auto& c : cases) {
    std::int32_t number = 0;
    ASSERT_TRUE(DayNumberOfDate(c.year, c.month, c.day, number));
    EXPECT_EQ(number, c.number) << c.year << "-" << c.month << "-" << c.day;
    std::int64_t year = 0;
    int month = 0, day = 0;
    ASSERT_TRUE(DateOfDayNumber(c.number, year, month, day));
    EXPECT_EQ(year, c.year);
    EXPECT_EQ(month, c.month);
    EXPECT_EQ(day, c.day);
  }
  std::int32_t number = 0;
  EXPECT_FALSE(DayNumberOfDate(1900, 2, 29, number));  // not a leap year
  EXPECT_FALSE(DayNumberOfDate(2001, 13, 1, number));
  // Year 0 is refused in this direction, although the decoder does write day 0 as 0000-12-31 in
  // the round trip below.
  EXPECT_FALSE(DayNumberOfDate(0, 12, 31, number));
}

// Encodes with the writer's encoder and reads back with the reader's decoder.
struct RoundTrip {
  FieldType type;
  // One double carries every type's input: it holds all 32-bit integers exactly, and the cases
  // cast it back before encoding.
  double value;  // integers, days or milliseconds for the integer types
  const char* expected;
};

// Null is tested before the value is decoded, and the two markers keep an empty field apart from
// bytes that stand for no value.
std::string Decode(FieldType type, const std::uint8_t* bytes, int size) {
  if (IsNullValue(type, bytes, size)) return "<null>";
  std::string text;
  if (!FixedValueText(type, bytes, size, text)) return "<invalid>";
  return text;
}

// The integer cases stop at -32767 and -2147483647 because flipping the sign bit of the lowest
// integer gives all zero bytes, which mean null. For the same reason a stored 0 must not come out
// as zero bytes. Day -366 is the last day of year -1, since year 0 is a leap year of 366 days
// ending on day 0. A timestamp counts milliseconds, days times 86400000 plus the time of day, so
// the negative case must round its day downwards: truncating towards zero would give day -365.
TEST(FixedValues, EncodeThenDecode) {
  const RoundTrip cases[] = {
      {FieldType::kShort, 1, "1"},          {FieldType::kShort, -1, "-1"},
      {FieldType::kShort, 32767, "32767"},  {FieldType::kShort, -32767, "-32767"},
      {FieldType::kShort, 0, "0"},          {FieldType::kLong, 2147483647, "2147483647"},
      {FieldType::kLong, -2147483647, "-2147483647"}, {FieldType::kLong, 0, "0"},
      {FieldType::kAutoInc, 42, "42"},      {FieldType::kNumber, 430, "430"},
      {FieldType::kNumber, -0.5, "-0.5"},   {FieldType::kNumber, 0, "0"},
      {FieldType::kCurrency, 13.002, "13.002"}, {FieldType::kDate, 736695, "2018-01-01"},
      {FieldType::kDate, 1, "0001-01-01"},  {FieldType::kDate, 0, "0000-12-31"},
      {FieldType::kDate, -366, "-0001-12-31"}, {FieldType::kTime, 36000000, "10:00:00"},
      {FieldType::kTime, 4211999, "01:10:11.999"}, {FieldType::kTime, 0, "00:00:00"},
      {FieldType::kTime, 45296007, "12:34:56.007"},
      {FieldType::kTimestamp, 736695.0 * 86400000 + 3723000, "2018-01-01 01:02:03"},
      {FieldType::kTimestamp, -366.0 * 86400000 + 3600000, "-0001-12-31 01:00:00"},
  };
  for (const auto& c : cases) {
    std::uint8_t bytes[8] = {};
    // Holds for the types in the default branch, the long, auto-increment, date and time fields;
    // the other branches set their own size.
    int size = 4;
    switch (c.type) {
      case FieldType::kShort: EncodeShort(static_cast<std::int16_t>(c.value), bytes); size = 2; break;
      case FieldType::kNumber:
      case FieldType::kCurrency:
      case FieldType::kTimestamp: EncodeDouble(c.value, bytes); size = 8; break;
      default: EncodeLong(static_cast<std::int32_t>(c.value), bytes); break;
    }
    // Prints the type as its character code, so a failing row can be told from another with the
    // same value.
    EXPECT_EQ(Decode(c.type, bytes, size), c.expected) << static_cast<char>(c.type) << " " << c.value;
  }
}

TEST(FixedValues, ZeroBytesAreNullAndOddBytesInvalid) {
  // Eight bytes cover the widest type in the list, and the narrower ones are given the same
  // length.
  const std::uint8_t zero[8] = {};
  for (FieldType type : {FieldType::kShort, FieldType::kLong, FieldType::kNumber, FieldType::kDate,
                         FieldType::kTime, FieldType::kTimestamp, FieldType::kLogical, FieldType::kCurrency}) {
    EXPECT_TRUE(IsNullValue(type, zero, 8)) << static_cast<char>(type);
  }
  // A non-zero byte is not null, yet this one is neither of the logical values, so it has to end
  // as invalid.
  const std::uint8_t logical_other[1] = {0x82};
  EXPECT_EQ(Decode(FieldType::kLogical, logical_other, 1), "<invalid>");
  std::uint8_t late[4];
  // A day has 24 x 3600 x 1000 = 86400000 milliseconds, so the last valid time is 86399999.
  EncodeLong(86400000, late);  // 24:00:00 is no time of day
  EXPECT_EQ(Decode(FieldType::kTime, late, 4), "<invalid>");
  std::uint8_t nan[8];
  // NaN is not all zero bytes, so it passes the null test and has to be refused by the decoder
  // itself, for a timestamp as well as a number.
  EncodeDouble(std::nan(""), nan);
  EXPECT_EQ(Decode(FieldType::kNumber, nan, 8), "<invalid>");
  EXPECT_EQ(Decode(FieldType::kTimestamp, nan, 8), "<invalid>");
}

// The low six bits of the first byte count the decimals among the 32 packed digits: 0xC2 with
// final digits 0123 reads 1.23. A negative value has its digit bytes inverted, so FE DC stands for
// 01 23. Zero digits behind 0xC2 are the number 0, but behind 0x06 they are null, so the first
// byte decides and not the digits alone. In the 0.123 case the half-bytes above nine lie past the
// fifteen digits kept.
TEST(FixedValues, Bcd) {
  struct Case {
    std::uint8_t bytes[17];
    const char* expected;
  } cases[] = {
      {{0xC2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x23}, "1.23"},
      {{0x42, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xDC}, "-1.23"},
      {{0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x00}, "1000"},
      {{0xC4, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "1234000000000000000000000000"},
      {{0xE0, 0x12, 0x29, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x98, 0x0B, 0, 0xE0, 0, 0, 0xBF, 0x4A}, "0.123"},
      {{0xC2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "0"},
      {{0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "<null>"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "<null>"},
  };
  // The size is the leading byte plus sixteen bytes of two digits each.
  for (const auto& c : cases) EXPECT_EQ(Decode(FieldType::kBcd, c.bytes, 17), c.expected);
}

}  // namespace
}  // namespace classement::paradox
