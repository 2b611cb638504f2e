// libFuzzer target for the registry-export reader (the registry store, system.reg): an input is a
// whole store. It is parsed (a RegFormatError is the one acceptable refusal), the product's key
// read, a text value written and read back, and the edited store parsed again with the value
// still there. Any crash, sanitizer report, other exception or broken round trip is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text/RegText.h"

using namespace classement::platform_text;

namespace {

constexpr std::string_view kKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vantrope.exe";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RegDocument document;
  try {
    document = RegDocument::Parse(bytes);
  } catch (const RegFormatError&) {
    return 0;
  }
  std::string text;
  (void)document.HasKey(kKey);
  (void)document.Read(kKey, "", text);
  (void)document.Read(kKey, "Path", text);

  const std::string value = "C:\\Quorvane\\ \"é\"";
  document.Write(kKey, "Path", value);
  if (document.Read(kKey, "Path", text) != RegDocument::ValueKind::kText || text != value) std::abort();
  RegDocument again;
  try {
    again = RegDocument::Parse(document.Serialize());
  } catch (const RegFormatError&) {
    std::abort();  // what we write we must be able to read
  }
  if (again.Read(kKey, "Path", text) != RegDocument::ValueKind::kText || text != value) std::abort();
  return 0;
}
