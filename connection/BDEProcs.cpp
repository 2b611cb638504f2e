#include "connection/BDEProcs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "connection/VersionFile.h"
#include "platform/Errors.h"
#include "platform/WindowsPath.h"

namespace classement {
namespace {

using Configuration = db::EngineConfiguration;

// The value area the engine's unit always hands over: fixed, whatever the field count.
constexpr std::size_t kValueAreaSize = 10000;
constexpr std::size_t kMaxFields = kValueAreaSize / Configuration::kValueSlotSize;  // 78
constexpr std::size_t kMaxValueLength = Configuration::kValueSlotSize - 1;          // 127

struct Address {
  std::string path;
  std::string field;
};

Address SplitAddress(const std::string& address) {
  const auto cut = address.find(';');
  if (cut == std::string::npos) throw EDatabaseError(kInvalidAddressMessage);
  return {address.substr(0, cut), address.substr(cut + 1)};
}

// One cycle's hold on the engine and its configuration file. Whatever way the cycle ends, the file
// is closed (saved as the default configuration) and an engine started for this cycle alone is
// shut down again, so a failed read never leaves the engine running behind the product's back.
class ConfigFileCycle {
 public:
  explicit ConfigFileCycle(Configuration& configuration) : configuration_(configuration) {
    std::string config_file;
    if (configuration_.GetSysConfig(config_file) == Configuration::kNotInitialized) {
      started_here_ = true;
      // The engine's answers from here on are not examined: a file that cannot be opened simply
      // yields a record without fields, and so the not-found error.
      static_cast<void>(configuration_.Init());
      static_cast<void>(configuration_.GetSysConfig(config_file));
    }
    static_cast<void>(configuration_.OpenConfigFile(config_file, handle_));
  }
  ConfigFileCycle(const ConfigFileCycle&) = delete;
  ConfigFileCycle& operator=(const ConfigFileCycle&) = delete;

  ~ConfigFileCycle() {
    if (handle_ != 0) static_cast<void>(configuration_.CloseConfigFile(handle_));
    if (started_here_) static_cast<void>(configuration_.Exit());
  }

  Configuration& configuration() { return configuration_; }
  Configuration::Handle handle() const { return handle_; }

 private:
  Configuration& configuration_;
  Configuration::Handle handle_ = 0;
  bool started_here_ = false;
};

// The record at one path, in the areas the engine fills.
class ConfigRecord {
 public:
  ConfigRecord(ConfigFileCycle& cycle, const std::string& path) : cycle_(cycle), path_(path) {
    std::uint16_t count = 0;
    if (cycle_.configuration().ReadRecord(cycle_.handle(), path_, count, {}, {}) !=
        Configuration::kOk) {
      count = 0;
    }
    // The engine's unit hands over a fixed value area; a longer record would be written past its
    // end, so it is refused instead.
    if (count > kMaxFields) {
      throw EDatabaseError("Le fichier de configuration du moteur tient " + std::to_string(count) +
                           " champs sous " + path_ + " : au plus " + std::to_string(kMaxFields) +
                           " peuvent être lus");
    }
    count_ = count;
    descriptors_.assign(std::size_t{count_} * Configuration::kDescriptorSize, std::byte{0});
    values_.assign(kValueAreaSize, std::byte{0});
    std::uint16_t filled = count_;
    static_cast<void>(
        cycle_.configuration().ReadRecord(cycle_.handle(), path_, filled, descriptors_, values_));
  }

  std::size_t FieldCount() const { return count_; }

  std::string Name(std::size_t index) const {
    const auto* start = reinterpret_cast<const char*>(descriptors_.data()) +
                        index * Configuration::kDescriptorSize +
                        Configuration::kDescriptorNameOffset;
    return std::string(start, strnlen(start, Configuration::kDescriptorNameSize));
  }

  // The slot's text; a slot without its terminating zero holds a value longer than the exchange
  // allows, which is refused rather than read into the next slot.
  std::string Value(std::size_t index, const std::string& address) const {
    const char* start = Slot(index);
    const std::size_t length = strnlen(start, Configuration::kValueSlotSize);
    if (length > kMaxValueLength) {
      throw EDatabaseError("La valeur de " + address + " dépasse " +
                           std::to_string(kMaxValueLength) + " caractères");
    }
    return std::string(start, length);
  }

  void SetValue(std::size_t index, const std::string& value) {
    char* start = Slot(index);
    std::memset(start, 0, Configuration::kValueSlotSize);
    std::memcpy(start, value.data(), value.size());
  }

  void WriteBack() {
    static_cast<void>(cycle_.configuration().WriteRecord(cycle_.handle(), path_, count_,
                                                         descriptors_, values_));
  }

 private:
  char* Slot(std::size_t index) {
    return reinterpret_cast<char*>(values_.data()) + index * Configuration::kValueSlotSize;
  }
  const char* Slot(std::size_t index) const {
    return reinterpret_cast<const char*>(values_.data()) + index * Configuration::kValueSlotSize;
  }

  ConfigFileCycle& cycle_;
  std::string path_;
  std::uint16_t count_ = 0;
  std::vector<std::byte> descriptors_;
  std::vector<std::byte> values_;
};

[[noreturn]] void ThrowNotFound(const std::string& address) {
  throw EDatabaseError(address + kEntryNotFoundSuffix);
}

}  // namespace

std::string ReadConfigValue(db::EngineConfiguration& configuration, const std::string& address) {
  const Address parts = SplitAddress(address);
  ConfigFileCycle cycle(configuration);
  ConfigRecord record(cycle, parts.path);
  bool found = false;
  std::string result;
  // The walk goes on to the end: with a name twice in the record, the last one counts.
  for (std::size_t i = 0; i < record.FieldCount(); ++i) {
    if (record.Name(i) == parts.field) {
      result = record.Value(i, address);
      found = true;
    }
  }
  if (!found) ThrowNotFound(address);
  return result;
}

void WriteConfigValue(db::EngineConfiguration& configuration, const std::string& address,
                      const std::string& value) {
  const Address parts = SplitAddress(address);
  // Checked before the engine is touched: a value that cannot be stored whole is not stored at all.
  if (value.size() > kMaxValueLength || value.find('\0') != std::string::npos) {
    throw EDatabaseError("La valeur à écrire dans " + address + " dépasse " +
                         std::to_string(kMaxValueLength) +
                         " caractères ou contient un caractère nul");
  }
  ConfigFileCycle cycle(configuration);
  ConfigRecord record(cycle, parts.path);
  bool found = false;
  for (std::size_t i = 0; i < record.FieldCount(); ++i) {
    if (record.Name(i) == parts.field) {
      record.SetValue(i, value);
      record.WriteBack();
      found = true;
    }
  }
  if (!found) ThrowNotFound(address);
}

int ConfigValueAsInteger(const std::string& address, const std::string& value) {
  const auto fail = [&]() -> int {
    throw EConvertError("La valeur '" + value + "' de " + address +
                        " n'est pas un nombre entier");
  };
  std::size_t i = 0;
  while (i < value.size() && value[i] == ' ') ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) {
    negative = value[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i < value.size() && value[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == value.size()) return fail();
  std::int64_t magnitude = 0;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return fail();
    }
    magnitude = magnitude * base + digit;
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return fail();
  }
  const std::int64_t signed_value = negative ? -magnitude : magnitude;
  if (signed_value > std::numeric_limits<std::int32_t>::max()) return fail();
  return static_cast<int>(signed_value);
}

void AdjustEngineSettings(db::EngineConfiguration& configuration, SettingsFiles& settings_files,
                          const std::string& database_folder) {
  using namespace version_file;
  const auto version = settings_files.Open(database_folder + kFileName);
  const int init = version->ReadInteger(kTroublesSection, kInitBdeSettingsKey,
                                        kInitBdeSettingsDefault);
  if (init == kInitBdeSettingsUnset) {
    version->WriteInteger(kTroublesSection, kInitBdeSettingsKey, kInitBdeSettingsDone);
    return;
  }
  if (init != kInitBdeSettingsApply) return;

  // Paradox tables shared between workstations need LOCAL SHARE on.
  std::string value = ReadConfigValue(configuration, kLocalShareAddress);
  if (AsciiUpperCase(value) == "FALSE") WriteConfigValue(configuration, kLocalShareAddress, "TRUE");

  value = ReadConfigValue(configuration, kMaxFileHandlesAddress);
  if (ConfigValueAsInteger(kMaxFileHandlesAddress, value) < kMinFileHandles) {
    WriteConfigValue(configuration, kMaxFileHandlesAddress, std::to_string(kMinFileHandles));
  }

  // The product's tables are sorted with the "intl" driver; the spelling must be exact.
  for (const char* address : {kEngineLangDriverAddress, kParadoxLangDriverAddress}) {
    if (ReadConfigValue(configuration, address) != kIntlLangDriver) {
      WriteConfigValue(configuration, address, kIntlLangDriver);
    }
  }
}

}  // namespace classement
