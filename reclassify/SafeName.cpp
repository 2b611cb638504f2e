#include "reclassify/SafeName.h"

#include <array>
#include <string>

#include "platform/WindowsPath.h"

namespace classement {
namespace {

constexpr std::size_t kMaxNameBytes = 255;

bool IsDeviceName(std::string_view name) {
  // Windows reads the part before the first dot, trailing blanks dropped, as a device name.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  if (base.size() < 3 || base.size() > 7) return false;  // "CON" to "CONOUT$": spares the copy below
  const std::string upper = AsciiUpperCase(base);
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$",
                                                             "CONOUT$"};
  for (std::string_view device : kPlain) {
    if (upper == device) return true;
  }
  if (upper.size() >= 4 && (upper.starts_with("COM") || upper.starts_with("LPT"))) {
    const std::string_view digit = std::string_view(upper).substr(3);
    // COM1..COM9, LPT1..LPT9, and the superscript digits ¹ ² ³ that Windows also accepts.
    if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return true;
    if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3") return true;
  }
  return false;
}

// Why a name fails the rules shared by folder and file names (the final character is checked by
// the callers); nullptr when it passes them.
const char* CommonRulesFailure(std::string_view name) {
  if (name.empty()) return "nom vide";
  if (name.size() > kMaxNameBytes) return "nom de plus de 255 octets";
  bool only_dots_and_blanks = true;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return "caractère de contrôle";
    switch (c) {
      case '\\': case '/': case ':': case '<': case '>': case '"': case '|': case '?': case '*':
        return "caractère interdit (\\ / : < > \" | ? *)";
      default:
        break;
    }
    if (c != '.' && c != ' ') only_dots_and_blanks = false;
  }
  if (only_dots_and_blanks) return "nom fait seulement de points et d'espaces";
  if (name.back() == ' ') return "espace à la fin";
  if (IsDeviceName(name)) return "nom de périphérique de Windows";
  return nullptr;
}

}  // namespace

const char* UnsafeFolderNameReason(std::string_view name) {
  if (const char* failure = CommonRulesFailure(name)) return failure;
  if (name.back() == '.') return "point à la fin";
  return nullptr;
}

const char* UnsafeFileNameReason(std::string_view name) {
  if (const char* failure = CommonRulesFailure(name)) return failure;
  // "report ." designates "report " here but "report" on Windows: refused like a trailing blank.
  if (name.ends_with("..") || name.ends_with(" .")) return "points ou espace avant le point final";
  return nullptr;
}

bool IsSafeFolderName(std::string_view name) { return UnsafeFolderNameReason(name) == nullptr; }

bool IsSafeFileName(std::string_view name) { return UnsafeFileNameReason(name) == nullptr; }

}  // namespace classement
