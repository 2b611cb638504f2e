// The engine's configuration-file calls, exchanging records as fixed-size areas.
//
// A record read through a handle is laid out as the caller's two areas: descriptor n occupies bytes
// [n*62, n*62+62) of the descriptor area, with the field's number (from 1, 16-bit little-endian)
// at offset 0, its name zero-terminated in the 32 bytes from offset 2, and zeros elsewhere; value n
// occupies the 128-byte slot [n*128, n*128+128) of the value area, zero-terminated and zero-padded.
// Nothing is ever written outside the spans given: areas too small for the record give
// kAreaTooSmall and are left untouched. A name longer than 31 bytes or a value longer than 127
// bytes cannot be exchanged in this layout: the call gives kNotExchangeable and changes nothing
// (a truncated value written back would corrupt the configuration).
// A handle holds its own copy of the file between open and close. Closing saves it atomically;
// only the records written through the handle replace those on disk, so an alias added in the
// meantime is not lost.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "engine/EngineCore.h"
#include "platform/DatabaseEngine.h"

namespace classement::db {

// Result codes of our own besides kOk and kNotInitialized.
inline constexpr std::uint16_t kInvalidHandle = 0x2A10;     // no open configuration file has it
inline constexpr std::uint16_t kConfigUnreadable = 0x2A11;  // missing, unreadable or malformed file
inline constexpr std::uint16_t kPathNotFound = 0x2A12;      // no record at that path
inline constexpr std::uint16_t kAreaTooSmall = 0x2A13;      // the areas cannot hold the record
inline constexpr std::uint16_t kNotExchangeable = 0x2A14;   // a name or value the layout cannot carry
inline constexpr std::uint16_t kSaveFailed = 0x2A15;        // the file could not be written
inline constexpr std::uint16_t kStartFailed = 0x2A16;       // the engine could not start

class ConfigurationCalls final : public EngineConfiguration {
 public:
  explicit ConfigurationCalls(EngineCore& core) : core_(core) {}

  std::uint16_t GetSysConfig(std::string& config_file) override;
  std::uint16_t Init() override;
  // Saves what is still open, then stops the engine; kNotInitialized when it was not running.
  std::uint16_t Exit() override;
  // The file must exist (it is never created here); kConfigUnreadable otherwise.
  std::uint16_t OpenConfigFile(const std::string& config_file, Handle& handle) override;
  // A path without a record: count 0 and kPathNotFound.
  std::uint16_t ReadRecord(Handle handle, const std::string& path, std::uint16_t& count,
                           std::span<std::byte> descriptors, std::span<std::byte> values) override;
  // Replaces every field of an existing record; kPathNotFound when there is none.
  std::uint16_t WriteRecord(Handle handle, const std::string& path, std::uint16_t count,
                            std::span<const std::byte> descriptors, std::span<const std::byte> values) override;
  std::uint16_t CloseConfigFile(Handle& handle) override;

 private:
  struct OpenFile {
    std::string path;
    ConfigDocument document;
    std::set<std::string> written;  // upper-cased paths of the records written through the handle
  };
  std::uint16_t Save(OpenFile& file);

  EngineCore& core_;
  std::map<Handle, OpenFile> open_;
  Handle next_handle_ = 1;
};

}  // namespace classement::db
