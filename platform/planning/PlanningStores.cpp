/*
 * Hands out registry keys and settings files that read through to the real ones but keep their
 * writes in maps owned by PlanningRegistry and PlanningSettingsFiles. Each opened object holds a
 * reference into its owner's map, so two objects opened on the same path see each other's writes,
 * and written values outlive the object that wrote them. The owner must therefore outlive what it
 * opened.
 */
#include "platform/planning/PlanningStores.h"

#include <utility>

#include "platform/WindowsPath.h"
#include "platform/text/CaseFold.h"

namespace classement {
namespace {

// A key's path without its leading "\", as written (Shown) and as matched (KeyName).
std::string Shown(const std::string& path) {
  // Every leading "\" goes, not just one: "\\Software\App" and "Software\App" both give
  // "HKEY_LOCAL_MACHINE\Software\App". An empty path, or one of "\" alone, gives the bare prefix.
  const std::size_t start = path.find_first_not_of('\\');
  return "HKEY_LOCAL_MACHINE\\" + (start == std::string::npos ? std::string() : path.substr(start));
}

std::string KeyName(const std::string& path) { return AsciiUpperCase(Shown(path)); }

class PlanningKey final : public RegistryKey {
 public:
  PlanningKey(std::unique_ptr<RegistryKey> real, std::string path, PlanningRegistry::KeyState& state, PlanLog& log)
      : real_(std::move(real)), path_(std::move(path)), state_(state), log_(log) {}

  std::string ReadString(const std::string& name) override {
    const auto written = state_.values.find(AsciiUpperCase(name));
    // The pair holds the name as written, then the value, hence the second `second`.
    if (written != state_.values.end()) return written->second.second;
    return real_ ? real_->ReadString(name) : std::string();
  }

  void WriteString(const std::string& name, const std::string& value) override {
    state_.values[AsciiUpperCase(name)] = {name, value};
    log_.Planned(PlannedChange{"write-registry", {{"key", Shown(path_)},
                                                  {"name", name},
                                                  {"value", value}}});
  }

 private:
  std::unique_ptr<RegistryKey> real_;  // null: a key made by the plan
  std::string path_;
  PlanningRegistry::KeyState& state_;
  PlanLog& log_;
};

class PlanningSettingsFile final : public SettingsFile {
 public:
  PlanningSettingsFile(std::unique_ptr<SettingsFile> real, std::string path, PlanningSettingsFiles::Written& written,
                       PlanLog& log)
      : real_(std::move(real)), path_(std::move(path)), written_(written), log_(log) {}

  std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) override {
    const auto found = written_.find(Entry(section, key));
    // Only integers can be written here, so a planned value is read back as its decimal text: 12
    // gives "12". The fallback matters only when nothing was written.
    if (found != written_.end()) return std::to_string(found->second);
    return real_->ReadString(section, key, fallback);
  }

  int ReadInteger(const std::string& section, const std::string& key, int fallback) override {
    const auto found = written_.find(Entry(section, key));
    if (found != written_.end()) return found->second;
    return real_->ReadInteger(section, key, fallback);
  }

  void WriteInteger(const std::string& section, const std::string& key, int value) override {
    written_[Entry(section, key)] = value;
    log_.Planned(PlannedChange{"write-setting", {{"file", path_},
                                                 {"section", section},
                                                 {"key", key},
                                                 {"value", std::to_string(value)}}});
  }

 private:
  // Both parts are folded, so "Main" with "Count" and "MAIN" with "count" share the entry
  // "main\count".
  static std::string Entry(const std::string& section, const std::string& key) {
    return platform_text::FoldName(section) + "\\" + platform_text::FoldName(key);
  }

  std::unique_ptr<SettingsFile> real_;
  std::string path_;
  PlanningSettingsFiles::Written& written_;
  PlanLog& log_;
};

}  // namespace

std::unique_ptr<RegistryKey> PlanningRegistry::OpenKey(const std::string& path, bool create) {
  const std::string name = KeyName(path);
  // The real key is opened with `create` false even when the caller asks for creation, so a
  // missing key stays missing on the machine and is made in `keys_` alone.
  std::unique_ptr<RegistryKey> real = real_.OpenKey(path, /*create=*/false);
  auto known = keys_.find(name);
  if (!real && known == keys_.end()) {
    if (!create) return nullptr;
    // The new entry makes later opens find the key, even with `create` false, and keeps its
    // creation from being logged twice.
    known = keys_.emplace(name, KeyState{true, {}}).first;
    log_.Planned(PlannedChange{"create-registry-key", {{"key", Shown(path)}}});
  }
  // A real key opened for the first time needs an entry too, to hold its writes. References to a
  // std::map's elements stay valid as others are added, so keys opened earlier are not disturbed.
  if (known == keys_.end()) known = keys_.emplace(name, KeyState{}).first;
  return std::make_unique<PlanningKey>(std::move(real), path, known->second, log_);
}

std::unique_ptr<SettingsFile> PlanningSettingsFiles::Open(const std::string& path) {
  return std::make_unique<PlanningSettingsFile>(real_.Open(path), path, files_[platform_text::FoldName(path)], log_);
}

}  // namespace classement
