/*
 * Serves configuration records through numbered handles and turns the failures it catches into
 * result codes instead of letting exceptions out. Opening a file loads a document into memory;
 * reads and writes then work on that copy, and the disk is touched again when the handle is closed
 * or the engine exits. Both of those go through Save, which relies on the set of written paths
 * that WriteRecord fills. Opening needs a running engine, while reading, writing and closing check
 * just the handle.
 */
#include "engine/ConfigurationCalls.h"

#include <algorithm>
#include <cstring>

#include "platform/Errors.h"
#include "platform/WindowsPath.h"

namespace classement::db {
namespace {

using C = EngineConfiguration;
// One byte of the field is kept for the terminating zero, hence 31 characters out of 32.
constexpr std::size_t kMaxName = C::kDescriptorNameSize - 1;
constexpr std::size_t kMaxValue = C::kValueSlotSize - 1;

// The zero-terminated text in bytes [offset, offset+size); nullopt without a terminator there.
std::optional<std::string> TextAt(std::span<const std::byte> area, std::size_t offset, std::size_t size) {
  const char* start = reinterpret_cast<const char*>(area.data()) + offset;
  // The search stops at the field's end, so a missing terminator cannot pull in the next
  // descriptor or slot. The caller must already have checked that offset + size lies within the
  // area.
  const void* zero = std::memchr(start, 0, size);
  if (zero == nullptr) return std::nullopt;
  return std::string(start, static_cast<const char*>(zero));
}

}  // namespace

std::uint16_t ConfigurationCalls::GetSysConfig(std::string& config_file) {
  if (!core_.Running()) return C::kNotInitialized;
  config_file = core_.ConfigPath();
  return C::kOk;
}

std::uint16_t ConfigurationCalls::Init() {
  // Starts are not counted: after several Init calls, a single Exit stops the engine.
  if (core_.Running()) return C::kOk;
  try {
    core_.Start();
  } catch (const Failure&) {
    return kStartFailed;
  }
  return C::kOk;
}

std::uint16_t ConfigurationCalls::Exit() {
  if (!core_.Running()) return C::kNotInitialized;
  std::uint16_t result = C::kOk;
  for (auto& [handle, file] : open_) {
    // A failed save does not stop the loop, so the other files still get theirs; the last failure
    // is the one returned. The copies are dropped afterwards either way.
    if (const std::uint16_t saved = Save(file); saved != C::kOk) result = saved;
  }
  open_.clear();
  core_.Stop();
  return result;
}

std::uint16_t ConfigurationCalls::OpenConfigFile(const std::string& config_file, Handle& handle) {
  handle = 0;
  if (!core_.Running()) return C::kNotInitialized;
  if (!core_.Files().FileExists(config_file)) return kConfigUnreadable;
  try {
    // The document is loaded before a number is taken, so a failed open uses up no handle and
    // leaves the caller with 0, which lies below the first number given.
    OpenFile file{config_file, ConfigFile(core_.Files(), config_file).Load(), {}};
    handle = next_handle_++;
    open_.emplace(handle, std::move(file));
  } catch (const Failure&) {
    return kConfigUnreadable;
  }
  return C::kOk;
}

std::uint16_t ConfigurationCalls::ReadRecord(Handle handle, const std::string& path, std::uint16_t& count,
                                             std::span<std::byte> descriptors, std::span<std::byte> values) {
  auto found = open_.find(handle);
  if (found == open_.end()) {
    count = 0;
    return kInvalidHandle;
  }
  const ConfigRecord* record = found->second.document.Find(path);
  if (record == nullptr) {
    count = 0;
    return kPathNotFound;
  }
  const std::vector<ConfigField>& fields = record->fields;
  // The count travels in 16 bits: 65536 fields would be reported as 0.
  if (fields.size() > 0xFFFF) return kAreaTooSmall;
  count = static_cast<std::uint16_t>(fields.size());
  // Two empty areas ask for the count alone, letting the caller size its areas and call again.
  // Name and value lengths are not checked in that case.
  if (descriptors.empty() && values.empty()) return C::kOk;
  // Every field is checked before the first byte is written, which is what keeps the areas
  // untouched on failure. The count has already been set by then.
  for (const ConfigField& field : fields) {
    if (field.name.size() > kMaxName || field.value.size() > kMaxValue) return kNotExchangeable;
  }
  // Dividing avoids the overflow a multiplication could have, and partial entries do not count:
  // 130 bytes of descriptors hold 130 / 62 = 2 fields, so a record of 3 is refused.
  if (descriptors.size() / C::kDescriptorSize < fields.size() || values.size() / C::kValueSlotSize < fields.size()) {
    return kAreaTooSmall;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::byte* descriptor = descriptors.data() + i * C::kDescriptorSize;
    std::fill_n(descriptor, C::kDescriptorSize, std::byte{0});
    const std::size_t number = i + 1;
    // Low byte first: field 300 (0x012C) is stored as 2C 01.
    descriptor[0] = static_cast<std::byte>(number & 0xFF);
    descriptor[1] = static_cast<std::byte>((number >> 8) & 0xFF);
    // No terminator is copied; the zero fill above supplies it, given the length check made
    // earlier.
    std::memcpy(descriptor + C::kDescriptorNameOffset, fields[i].name.data(), fields[i].name.size());
    std::byte* slot = values.data() + i * C::kValueSlotSize;
    std::fill_n(slot, C::kValueSlotSize, std::byte{0});
    std::memcpy(slot, fields[i].value.data(), fields[i].value.size());
  }
  return C::kOk;
}

std::uint16_t ConfigurationCalls::WriteRecord(Handle handle, const std::string& path, std::uint16_t count,
                                              std::span<const std::byte> descriptors,
                                              std::span<const std::byte> values) {
  auto found = open_.find(handle);
  if (found == open_.end()) return kInvalidHandle;
  OpenFile& file = found->second;
  if (file.document.Find(path) == nullptr) return kPathNotFound;
  if (descriptors.size() / C::kDescriptorSize < count || values.size() / C::kValueSlotSize < count) {
    return kAreaTooSmall;
  }
  // The new fields are gathered in full first, so a malformed entry leaves the record as it was.
  // Their order comes from their position; the number stored in each descriptor is not read.
  std::vector<ConfigField> fields;
  fields.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<std::string> name =
        TextAt(descriptors, i * C::kDescriptorSize + C::kDescriptorNameOffset, C::kDescriptorNameSize);
    std::optional<std::string> value = TextAt(values, i * C::kValueSlotSize, C::kValueSlotSize);
    if (!name || !value) return kNotExchangeable;
    fields.push_back(ConfigField{std::move(*name), std::move(*value)});
  }
  try {
    file.document.Replace(path, std::move(fields));
  } catch (const Failure&) {
    return kNotExchangeable;
  }
  // Marked only once the replacement has succeeded, and in upper case because Save compares paths
  // in that form.
  file.written.insert(AsciiUpperCase(path));
  return C::kOk;
}

std::uint16_t ConfigurationCalls::Save(OpenFile& file) {
  // A handle used just for reading leaves the file alone.
  if (file.written.empty()) return C::kOk;
  try {
    ConfigFile disk(core_.Files(), file.path);
    // Start from what is on disk now, so that changes made since the open (an alias added by the
    // session) survive; only the records written through the handle are replaced.
    ConfigDocument merged = disk.Exists() ? disk.Load() : file.document;
    // If a handle read records A and B but wrote only B, A keeps what the disk now holds, while B
    // is overwritten even if someone else changed it since the open. When the file has
    // disappeared, the handle's whole copy is the base instead.
    for (const ConfigRecord& record : file.document.Records()) {
      if (file.written.count(AsciiUpperCase(record.path)) != 0) merged.Replace(record.path, record.fields);
    }
    disk.Save(merged);
  } catch (const Failure&) {
    return kSaveFailed;
  }
  return C::kOk;
}

std::uint16_t ConfigurationCalls::CloseConfigFile(Handle& handle) {
  auto found = open_.find(handle);
  if (found == open_.end()) return kInvalidHandle;
  const std::uint16_t result = Save(found->second);
  // The handle is given up even when the save failed, so the same close cannot be tried again.
  open_.erase(found);
  handle = 0;
  return result;
}

}  // namespace classement::db
