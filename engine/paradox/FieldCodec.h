// How Paradox stores each fixed-size value in a record, both ways: decoding to the text that
// ParadoxTable::Text gives, and encoding for the test writer. Decoders return false when the bytes
// hold no valid value (the caller reports the file); NULL is tested apart with IsNullValue.
#pragma once

#include <cstdint>
#include <string>

#include "engine/paradox/ParadoxTable.h"

namespace classement::paradox {

// Whether `size` stored bytes of a fixed-size field of `type` mean NULL. Not for blob fields.
bool IsNullValue(FieldType type, const std::uint8_t* bytes, int size);

// The text of a non-NULL fixed-size value (every type but alpha and the blobs). `bytes` holds
// StorageSize() bytes. Returns false when the bytes are no valid value of the type.
bool FixedValueText(FieldType type, const std::uint8_t* bytes, int size, std::string& out);

// Decimal text with '.' of sign, digits and the place of the decimal point (value =
// 0.digits x 10^point), rounded to at most 15 significant digits, without grouping, exponent or
// trailing zeros. Exposed for the tests.
std::string FormatDecimal(bool negative, std::string digits, int point);

// A finite double in the same form; false for NaN and infinities.
bool FormatDouble(double value, std::string& out);

// Lowercase hexadecimal of `size` bytes.
std::string HexText(const std::uint8_t* bytes, std::size_t size);

// Day numbers, 1 = 0001-01-01 in the proleptic Gregorian calendar (0 = 0000-12-31, year 0 being
// 1 BC). DayNumberOfDate is false outside years 1..9999 or for an impossible date;
// DateOfDayNumber is false outside what four stored bytes can hold.
bool DayNumberOfDate(int year, int month, int day, std::int32_t& day_number);
bool DateOfDayNumber(std::int64_t day_number, std::int64_t& year, int& month, int& day);

// Encoders for the writer: `out` receives the stored bytes.
void EncodeShort(std::int16_t value, std::uint8_t* out);   // 2 bytes; -32768 cannot be stored
void EncodeLong(std::int32_t value, std::uint8_t* out);    // 4 bytes; INT32_MIN cannot be stored
void EncodeDouble(double value, std::uint8_t* out);        // 8 bytes
void EncodeDate(std::int32_t day_number, std::uint8_t* out);  // 4 bytes

}  // namespace classement::paradox
