/*
 * Backs the connection tests with files, settings, an engine session and an engine configuration
 * that live in memory and fail on demand. Lookups of file paths, setting names and aliases go
 * through AsciiUpperCase, while the logs keep the caller's spelling; configuration paths and field
 * names must match exactly. The configuration expects a sequence: Init before GetSysConfig or
 * OpenConfigFile, then records read and written through the handle until CloseConfigFile. It
 * reports failure by return code, the file system by Status, and the session and settings writes
 * by exception.
 */
#include "Fakes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/Errors.h"
#include "platform/WindowsPath.h"

namespace classement::testing {

// ---- FakeFileSystem

std::string FakeFileSystem::Key(const std::string& path) { return AsciiUpperCase(path); }

// Gives an ordinary failed Status rather than throwing, so code that begins to call such an
// operation takes its normal error path in a test.
Status FakeFileSystem::Unused(const std::string& path) {
  return Status::Failure(ErrorCode::kOther, path, "not offered by this fake");
}

// The attempt is logged before the failure switch is looked at, so Forced() lists refused calls
// too. Only the path itself is recorded as a folder: after forcing C:\A\B, HasFolder("C:\A") is
// still false.
Status FakeFileSystem::ForceFolders(const std::string& path) {
  forced_.push_back(path);
  if (fail_force_) return Status::Failure(ErrorCode::kAccessDenied, path, "Accès refusé");
  folders_.insert(Key(path));
  return Status::Ok();
}

Status FakeFileSystem::DeleteFile(const std::string& path) {
  deleted_.push_back(path);
  if (throw_on_delete_) throw std::runtime_error("delete blew up");
  // Absence is checked before refusal, so DenyDelete on a path that was never given to AddFile
  // yields kNotFound, not kAccessDenied.
  if (files_.count(Key(path)) == 0) return Status::Failure(ErrorCode::kNotFound, path, "absent");
  if (undeletable_.count(Key(path)) != 0) {
    return Status::Failure(ErrorCode::kAccessDenied, path, "Accès refusé");
  }
  files_.erase(Key(path));
  return Status::Ok();
}

// ---- Settings files

void FakeSettingsData::Set(const std::string& section, const std::string& key,
                           const std::string& value) {
  values[AsciiUpperCase(section)][AsciiUpperCase(key)] = value;
}

std::optional<std::string> FakeSettingsData::Get(const std::string& section,
                                                 const std::string& key) const {
  const auto s = values.find(AsciiUpperCase(section));
  if (s == values.end()) return std::nullopt;
  const auto k = s->second.find(AsciiUpperCase(key));
  if (k == s->second.end()) return std::nullopt;
  return k->second;
}

std::string FakeSettingsFile::ReadString(const std::string& section, const std::string& key,
                                         const std::string& fallback) {
  const auto value = data_->Get(section, key);
  // A key that is present but empty gives the fallback, just like a missing key; use Data() and
  // Get to tell the two apart.
  return value && !value->empty() ? *value : fallback;
}

// Accepts decimal, 0x and $ hexadecimal, and gives the fallback for whatever does not parse whole.
// "$1" becomes "0x1" and reads as 1, "-1" reads as -1, "Paradox" stops at its first letter and
// gives the fallback.
int FakeSettingsFile::ReadInteger(const std::string& section, const std::string& key,
                                  int fallback) {
  const auto value = data_->Get(section, key);
  // The empty check also protects the look at text[0] below.
  if (!value || value->empty()) return fallback;
  std::string text = *value;
  int base = 10;
  if (text[0] == '$') {
    text = "0x" + text.substr(1);
  }
  // Base 16 is chosen only when something follows the prefix. A lone "$" becomes "0x", stays in
  // base 10, stops at the x and gives the fallback. Base 10 also keeps a leading zero from meaning
  // octal: "010" is 10.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) base = 16;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would
  // otherwise turn a good number into the fallback.
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(text.c_str(), &end, base);
  if (errno != 0 || *end != '\0' || number < INT_MIN || number > INT_MAX) return fallback;
  return static_cast<int>(number);
}

void FakeSettingsFile::WriteInteger(const std::string& section, const std::string& key,
                                    int value) {
  // Throws before anything is stored or logged, so a failed write leaves both values and writes as
  // they were.
  if (data_->fail_writes) throw EStoreError("Impossible d'écrire le fichier");
  data_->Set(section, key, std::to_string(value));
  data_->writes.push_back(section + "/" + key + "=" + std::to_string(value));
}

// Creates empty contents on first use, so a test can fill a file before the code opens it, or
// inspect it afterwards through the same shared pointer.
std::shared_ptr<FakeSettingsData> FakeSettingsFiles::Data(const std::string& path) {
  auto& data = files_[AsciiUpperCase(path)];
  if (!data) data = std::make_shared<FakeSettingsData>();
  return data;
}

std::unique_ptr<SettingsFile> FakeSettingsFiles::Open(const std::string& path) {
  opened_.push_back(path);
  return std::make_unique<FakeSettingsFile>(Data(path));
}

// ---- Engine session

bool FakeSession::IsAlias(const std::string& name) {
  return known.count(AsciiUpperCase(name)) != 0;
}

void FakeSession::AddStandardAlias(const std::string& name, const std::string& path,
                                   const std::string& default_driver) {
  if (fail_add_alias) throw EDatabaseError("Alias store is read-only");
  // The lookup ignores case, so adding "base" after "BASE" is a duplicate. Both checks come before
  // the inserts, so a refused alias leaves no trace in known or added.
  if (IsAlias(name)) throw EDatabaseError("Duplicate alias " + name);
  known.insert(AsciiUpperCase(name));
  added.push_back({name, path, default_driver, {}});
}

void FakeSession::AddAlias(const std::string& name, const std::string& driver,
                           const std::vector<std::string>& lines) {
  if (fail_add_alias) throw EDatabaseError("Alias store is read-only");
  if (IsAlias(name)) throw EDatabaseError("Duplicate alias " + name);
  known.insert(AsciiUpperCase(name));
  added.push_back({name, "", driver, lines});
}

void FakeSession::SetPrivateDir(const std::string& folder) {
  // Logged before the possible throw: private_dir_sets holds every attempt, private_dir only the
  // last one that succeeded.
  private_dir_sets.push_back(folder);
  if (fail_private_dir) throw EDatabaseError("Directory is busy");
  private_dir = folder;
}

void FakeSession::SetNetFileDir(const std::string& folder) {
  net_file_dir_sets.push_back(folder);
  if (fail_net_file_dir) throw EDatabaseError("Directory is controlled by other .NET file");
}

// ---- Engine configuration

namespace {
constexpr std::uint16_t kFailed = 0x2101;  // any code but kOk
using Cfg = db::EngineConfiguration;
}  // namespace

// Replaces the value in place or appends the field, keeping field order, which WriteRecord relies
// on when it compares by position. Leaves the journal alone, so a test's own preparation is not
// counted as a write.
void FakeEngineConfiguration::Set(const std::string& path, const std::string& field,
                                  const std::string& value) {
  auto& record = records[path];
  for (auto& [name, old] : record) {
    if (name == field) {
      old = value;
      return;
    }
  }
  record.emplace_back(field, value);
}

std::optional<std::string> FakeEngineConfiguration::Get(const std::string& path,
                                                        const std::string& field) const {
  const auto r = records.find(path);
  if (r == records.end()) return std::nullopt;
  for (const auto& [name, value] : r->second) {
    if (name == field) return value;
  }
  return std::nullopt;
}

std::vector<std::string> FakeEngineConfiguration::Writes() const {
  std::vector<std::string> writes;
  for (const auto& entry : journal) {
    // "changed " is eight characters long, hence substr(8): "changed P;F=1" gives "P;F=1".
    if (entry.rfind("changed ", 0) == 0) writes.push_back(entry.substr(8));
  }
  return writes;
}

// Counts the "Write " entries, which WriteRecord adds before its checks, so refused attempts are
// included.
int FakeEngineConfiguration::RecordWrites() const {
  return static_cast<int>(std::count_if(journal.begin(), journal.end(), [](const std::string& e) {
    return e.rfind("Write ", 0) == 0;
  }));
}

std::uint16_t FakeEngineConfiguration::GetSysConfig(std::string& config_file) {
  journal.push_back("GetSysConfig");
  // Until Init has run, the caller gets kNotInitialized and config_file is left untouched.
  if (!running) return kNotInitialized;
  config_file = kConfigFile;
  return kOk;
}

std::uint16_t FakeEngineConfiguration::Init() {
  journal.push_back("Init");
  running = true;
  return kOk;
}

std::uint16_t FakeEngineConfiguration::Exit() {
  journal.push_back("Exit");
  running = false;
  return kOk;
}

std::uint16_t FakeEngineConfiguration::OpenConfigFile(const std::string& config_file,
                                                      Handle& handle) {
  journal.push_back("Open");
  if (fail_open || !running || config_file != kConfigFile) {
    // Zero stands for no handle: numbering starts at 41 and goes up, so a closed handle's number
    // is not handed out again.
    handle = 0;
    return kFailed;
  }
  handle = next_handle_++;
  handles_.insert(handle);
  ++open_handles;
  return kOk;
}

// Meant to be called twice: with both areas empty it only reports the field count, then with areas
// sized from that count it fills them. On failure count is not changed.
std::uint16_t FakeEngineConfiguration::ReadRecord(Handle handle, const std::string& path,
                                                  std::uint16_t& count,
                                                  std::span<std::byte> descriptors,
                                                  std::span<std::byte> values) {
  const bool count_only = descriptors.empty() && values.empty();
  journal.push_back((count_only ? "Count " : "Read ") + path);
  const auto r = records.find(path);
  if (handles_.count(handle) == 0 || r == records.end()) return kFailed;
  const auto& record = r->second;
  if (count_only) {
    count = static_cast<std::uint16_t>(record.size());
    return kOk;
  }
  // Refuse, rather than overrun, areas too small for the record.
  if (descriptors.size() < record.size() * kDescriptorSize ||
      values.size() < record.size() * kValueSlotSize) {
    return kFailed;
  }
  for (std::size_t i = 0; i < record.size(); ++i) {
    const auto& [name, value] = record[i];
    // No terminating zero is written after a name or a short value, so the areas must arrive
    // zeroed for their ends to be found.
    std::memcpy(descriptors.data() + i * kDescriptorSize + kDescriptorNameOffset, name.data(),
                std::min(name.size(), kDescriptorNameSize - 1));
    // A value longer than its slot fills the slot without its terminating zero.
    std::memcpy(values.data() + i * kValueSlotSize, value.data(),
                std::min(value.size(), kValueSlotSize));
  }
  count = static_cast<std::uint16_t>(record.size());
  return kOk;
}

std::uint16_t FakeEngineConfiguration::WriteRecord(Handle handle, const std::string& path,
                                                   std::uint16_t count,
                                                   std::span<const std::byte> descriptors,
                                                   std::span<const std::byte> values) {
  journal.push_back("Write " + path);
  if (refuse_writes || handles_.count(handle) == 0 || records.count(path) == 0) return kFailed;
  if (descriptors.size() < count * kDescriptorSize || values.size() < count * kValueSlotSize) {
    return kFailed;
  }
  Record written;
  for (std::size_t i = 0; i < count; ++i) {
    const auto* name = reinterpret_cast<const char*>(descriptors.data() + i * kDescriptorSize +
                                                     kDescriptorNameOffset);
    const auto* value = reinterpret_cast<const char*>(values.data() + i * kValueSlotSize);
    // strnlen stops at the slot's end, so a value that fills its slot without a zero is still read
    // correctly.
    written.emplace_back(std::string(name, strnlen(name, kDescriptorNameSize)),
                         std::string(value, strnlen(value, kValueSlotSize)));
  }
  auto& record = records[path];
  for (std::size_t i = 0; i < written.size(); ++i) {
    // Compares position by position, so a field that moved counts as changed. Writing A=1, B=3
    // over A=1, B=2 journals only "B=3" as changed. A value longer than its slot was cut when
    // read, so writing it back unchanged is journaled as a change too.
    if (i >= record.size() || record[i] != written[i]) {
      journal.push_back("changed " + path + ";" + written[i].first + "=" + written[i].second);
    }
  }
  record = written;
  return kOk;
}

std::uint16_t FakeEngineConfiguration::CloseConfigFile(Handle& handle) {
  journal.push_back("Close");
  // A second close fails without lowering open_handles, so the count stays equal to the handles
  // still held.
  if (handles_.erase(handle) == 0) return kFailed;
  --open_handles;
  handle = 0;
  return kOk;
}

}  // namespace classement::testing
