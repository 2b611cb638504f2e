// Single values of the database engine's configuration file, and the adjustment the product wants
// before a Paradox connection.
//
// A configuration address is "path;field": the path is everything before the first ";" (trailing
// backslash included), the field everything after it ("\SYSTEM\INIT\;LOCAL SHARE"). Each read or
// write is a whole cycle on its own: it starts the engine when none is running (and shuts it down
// again at its end), opens the configuration file, reads the record at the path, and closes the
// file, saving it as the default configuration. Nothing is kept from one call to the next.
#pragma once

#include <string>

#include "platform/DatabaseEngine.h"
#include "platform/SettingsFile.h"

namespace classement {

// The engine's own texts for the two failures every caller of the engine's configuration unit
// knows; kept character for character, misspelling and double blank included.
inline constexpr char kInvalidAddressMessage[] =
    "Invalid parameter passed to function.  There must be a semi-colon delimited sting passed";
inline constexpr char kEntryNotFoundSuffix[] = " entry was not found in configuration file";

// The addresses of the four values the adjuster looks after.
inline constexpr char kLocalShareAddress[] = "\\SYSTEM\\INIT\\;LOCAL SHARE";
inline constexpr char kMaxFileHandlesAddress[] = "\\SYSTEM\\INIT\\;MAXFILEHANDLES";
inline constexpr char kEngineLangDriverAddress[] = "\\SYSTEM\\INIT\\;LANGDRIVER";
inline constexpr char kParadoxLangDriverAddress[] = "\\DRIVERS\\PARADOX\\INIT\\;LANGDRIVER";
inline constexpr int kMinFileHandles = 200;
inline constexpr char kIntlLangDriver[] = "intl";

// The value of the addressed field. Throws EDatabaseError with kInvalidAddressMessage when the
// address holds no ";" (the engine is not touched), with the address followed by
// kEntryNotFoundSuffix when the record has no field of exactly that name (also when the file or the
// path cannot be read), and with a message of our own when the record holds more fields, or the
// value more characters, than the exchange areas can take (78 fields, 127 characters).
std::string ReadConfigValue(db::EngineConfiguration& configuration, const std::string& address);

// Replaces the value of the addressed field and saves the configuration file. Same failures as
// ReadConfigValue; a value longer than 127 characters (or holding a zero byte) is refused before
// anything is written. A write that the engine refuses goes unnoticed, as the engine's own unit does.
void WriteConfigValue(db::EngineConfiguration& configuration, const std::string& address,
                      const std::string& value);

// Reads InitBDESettings from the version file of `database_folder` (ending in "\"): -1 (missing)
// becomes 0 in the file and nothing else happens; 1 brings LOCAL SHARE on, MAXFILEHANDLES to at
// least 200 and both language drivers to "intl"; any other value does nothing. The first error
// (a failed read or write of the configuration, a MAXFILEHANDLES that is not a whole number, a
// version file that cannot be written) ends the adjustment and is thrown; earlier writes stay.
void AdjustEngineSettings(db::EngineConfiguration& configuration, SettingsFiles& settings_files,
                          const std::string& database_folder);

// The whole number a configuration value holds, as the engine's tools read one: an optional sign,
// then decimal digits, or hexadecimal after "$", "0x" or "0X"; 32-bit range. Throws EConvertError
// naming the address and the value otherwise.
int ConfigValueAsInteger(const std::string& address, const std::string& value);

}  // namespace classement
