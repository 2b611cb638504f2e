#include "platform/text/RegText.h"

#include <cstdint>

#include "platform/text/CaseFold.h"
#include "platform/text/TextCodec.h"

namespace classement::platform_text {
namespace {

constexpr char kHeader5[] = "Windows Registry Editor Version 5.00";
constexpr char kHeader4[] = "REGEDIT4";
constexpr char kRoot[] = "HKEY_LOCAL_MACHINE";
constexpr std::size_t kNpos = std::string::npos;

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return TrimRight(text);
}

std::vector<std::string> SplitKey(std::string_view path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == kNpos) end = path.size();
    if (end > start) names.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool SameKey(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!FoldEqual(a[i], b[i])) return false;
  }
  return true;
}

bool KeyIsAtOrAbove(const std::vector<std::string>& key, const std::vector<std::string>& section) {
  if (key.size() > section.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (!FoldEqual(key[i], section[i])) return false;
  }
  return true;
}

// Reads a quoted string starting at text[pos] == '"'; advances past the closing quote.
bool ReadQuoted(std::string_view text, std::size_t& pos, std::string& out) {
  out.clear();
  for (++pos; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\' && pos + 1 < text.size() && (text[pos + 1] == '\\' || text[pos + 1] == '"')) {
      out.push_back(text[++pos]);
      continue;
    }
    out.push_back(c);
  }
  return false;
}

std::string Escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// The bytes of "hex(...):01,02,\<eol>  03" data after the colon; false when malformed.
bool ReadHexBytes(std::string_view data, std::string& bytes) {
  bytes.clear();
  int digits = 0;
  unsigned value = 0;
  for (const char c : data) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit >= 0) {
      if (++digits > 2) return false;
      value = value * 16 + static_cast<unsigned>(digit);
      continue;
    }
    if (c == ',' || c == '\\' || c == '\r' || c == '\n' || c == ' ' || c == '\t') {
      if (digits > 0) bytes.push_back(static_cast<char>(value));
      if (c == ',' && digits == 0) return false;
      digits = 0;
      value = 0;
      continue;
    }
    return false;
  }
  if (digits > 0) bytes.push_back(static_cast<char>(value));
  return true;
}

// The ending to give a last line that had none, when a line is added after it. A line that ends in
// a lone carriage return read with that return in it; it must read the same once it is no longer
// last, so it takes "\r\n" whatever the file's own ending ("\r" + "\n" would read as one ending).
std::string EndingForLastLine(const std::string& text, const std::string& file_eol) {
  return !text.empty() && text.back() == '\r' ? std::string("\r\n") : file_eol;
}

}  // namespace

RegDocument::RegDocument() {
  encoding_ = static_cast<int>(Encoding::kUtf8);
  Line header;
  header.text = kHeader5;
  header.eol = eol_;
  lines_.push_back(header);
  Line blank;
  blank.eol = eol_;
  lines_.push_back(blank);
}

bool RegDocument::Classify(Line& line) {
  const std::string_view text = Trim(line.text);
  if (text.empty() || text.front() == ';') return true;
  if (text.front() == '[') {
    if (text.back() != ']') return false;
    std::string_view inside = text.substr(1, text.size() - 2);
    line.kind = LineKind::kSection;
    if (inside.starts_with('-')) return true;  // a deletion: not a key of ours
    const auto names = SplitKey(inside);
    if (!names.empty() && FoldEqual(names.front(), kRoot)) {
      line.local_machine = true;
      line.key.assign(names.begin() + 1, names.end());
    }
    return true;
  }
  std::size_t pos = 0;
  if (text.front() == '@') {
    line.name.clear();
    pos = 1;
  } else if (text.front() == '"') {
    if (!ReadQuoted(text, pos, line.name)) return false;
  } else {
    return false;
  }
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  if (pos >= text.size() || text[pos] != '=') return false;
  line.kind = LineKind::kValue;
  line.data = std::string(Trim(text.substr(pos + 1)));
  return !line.data.empty();
}

RegDocument RegDocument::Parse(std::string_view bytes) {
  RegDocument document;
  Encoding encoding = DetectEncoding(bytes);
  const std::string text = DecodeText(bytes.substr(SignatureSize(encoding)), encoding);
  if (Trim(text).find_first_not_of("\r\n") == kNpos) return document;  // an empty store
  document.lines_.clear();

  std::vector<std::pair<std::string, std::string>> physical;  // text, eol
  for (std::size_t start = 0; start < text.size();) {
    // The line's end is picked among three constant texts rather than edited in place: GCC 12
    // at -O3 took the edits of a short local string for reads of uninitialised bytes.
    const std::size_t end = text.find('\n', start);
    std::string_view eol;
    std::size_t content_end = text.size();
    if (end != kNpos) {
      content_end = end;
      eol = "\n";
      if (content_end > start && text[content_end - 1] == '\r') {
        --content_end;
        eol = "\r\n";
      }
    }
    physical.emplace_back(text.substr(start, content_end - start), std::string(eol));
    start = end == kNpos ? text.size() : end + 1;
  }

  bool header_seen = false;
  for (std::size_t i = 0; i < physical.size(); ++i) {
    Line line;
    line.text = physical[i].first;
    line.eol = physical[i].second;
    // A value that is not a quoted text continues while its line ends in "\".
    if (Line first = line; Classify(first) && first.kind == LineKind::kValue && !first.data.starts_with('"')) {
      while (TrimRight(line.text).ends_with('\\') && i + 1 < physical.size()) {
        ++i;
        line.text += line.eol + physical[i].first;
        line.eol = physical[i].second;
      }
    }
    const std::size_t number = i + 1;
    const std::string_view trimmed = Trim(line.text);
    if (!header_seen) {
      if (trimmed.empty()) {
        document.lines_.push_back(line);
        continue;
      }
      if (trimmed != kHeader5 && trimmed != kHeader4) {
        throw RegFormatError("en-tête inconnu à la ligne " + std::to_string(number));
      }
      header_seen = true;
      if (trimmed == kHeader4) {
        // Old exports are in the ANSI code page; plain ASCII stays so.
      } else if (encoding == Encoding::kAnsi && IsValidUtf8(bytes)) {
        encoding = Encoding::kUtf8;
      }
      document.lines_.push_back(line);
      continue;
    }
    if (!Classify(line)) {
      throw RegFormatError("ligne " + std::to_string(number) + " illisible : " + std::string(Trim(line.text)).substr(0, 80));
    }
    document.lines_.push_back(line);
  }
  if (!header_seen) throw RegFormatError("en-tête absent");
  document.encoding_ = static_cast<int>(encoding);
  for (const Line& line : document.lines_) {
    if (!line.eol.empty()) {
      document.eol_ = line.eol;
      break;
    }
  }
  return document;
}

bool RegDocument::HasKey(std::string_view path) const {
  const auto key = SplitKey(path);
  if (key.empty()) return true;  // HKEY_LOCAL_MACHINE itself
  for (const Line& line : lines_) {
    if (line.kind == LineKind::kSection && line.local_machine && KeyIsAtOrAbove(key, line.key)) return true;
  }
  return false;
}

std::size_t RegDocument::FindLastSection(const std::vector<std::string>& key) const {
  std::size_t found = kNpos;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == LineKind::kSection && lines_[i].local_machine && SameKey(lines_[i].key, key)) found = i;
  }
  return found;
}

std::size_t RegDocument::FindValue(const std::vector<std::string>& key, std::string_view name) const {
  std::size_t found = kNpos;
  bool inside = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == LineKind::kSection) {
      inside = line.local_machine && SameKey(line.key, key);
    } else if (inside && line.kind == LineKind::kValue && FoldEqual(line.name, name)) {
      found = i;
    }
  }
  return found;
}

void RegDocument::AddKey(std::string_view path) {
  const auto key = SplitKey(path);
  if (FindLastSection(key) != kNpos) return;
  // Separate it from what comes before by one blank line, as regedit does.
  if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = EndingForLastLine(lines_.back().text, eol_);
  if (!lines_.empty() && !Trim(lines_.back().text).empty()) {
    Line blank;
    blank.eol = eol_;
    lines_.push_back(blank);
  }
  Line section;
  section.kind = LineKind::kSection;
  section.local_machine = true;
  section.key = key;
  section.text = "[" + std::string(kRoot);
  for (const std::string& name : key) section.text += "\\" + name;
  section.text += "]";
  section.eol = eol_;
  lines_.push_back(section);
}

RegDocument::ValueKind RegDocument::Read(std::string_view path, std::string_view name,
                                         std::string& text) const {
  text.clear();
  const std::size_t at = FindValue(SplitKey(path), name);
  if (at == kNpos) return ValueKind::kAbsent;
  const std::string& data = lines_[at].data;
  if (data.starts_with('"')) {
    std::size_t pos = 0;
    if (ReadQuoted(data, pos, text) && Trim(std::string_view(data).substr(pos)).empty()) return ValueKind::kText;
    text.clear();
    return ValueKind::kNotText;
  }
  if (data.starts_with("hex(1):")) {
    std::string bytes;
    if (ReadHexBytes(std::string_view(data).substr(7), bytes)) {
      text = DecodeText(bytes, Encoding::kUtf16Le);
      while (!text.empty() && text.back() == '\0') text.pop_back();
      return ValueKind::kText;
    }
  }
  return ValueKind::kNotText;
}

std::string RegDocument::ValueLine(std::string_view name, std::string_view value) {
  std::string line = name.empty() ? std::string("@") : "\"" + Escape(name) + "\"";
  if (value.find_first_of("\r\n") == std::string_view::npos) return line + "=\"" + Escape(value) + "\"";
  // A line break cannot sit between quotes: the text goes as hex(1), 25 bytes a line.
  std::string bytes = EncodeText(value, Encoding::kUtf16Le);
  bytes.append(2, '\0');
  line += "=hex(1):";
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    line += kDigits[byte >> 4];
    line += kDigits[byte & 0xF];
    if (i + 1 < bytes.size()) line += (i % 25 == 24) ? ",\\\r\n  " : ",";
  }
  return line;
}

void RegDocument::Write(std::string_view path, std::string_view name, std::string_view value) {
  const auto key = SplitKey(path);
  const std::size_t at = FindValue(key, name);
  Line line;
  line.kind = LineKind::kValue;
  // An existing value keeps the letter case of its name, as the registry does.
  line.name = at != kNpos ? lines_[at].name : std::string(name);
  line.text = ValueLine(line.name, value);
  if (eol_ != "\r\n") {
    // Continuation lines follow the file's own line ending.
    std::string fixed;
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      if (line.text.compare(i, 2, "\r\n") == 0) {
        fixed += eol_;
        ++i;
      } else {
        fixed += line.text[i];
      }
    }
    line.text = fixed;
  }
  line.data = line.text.substr(line.text.find('=') + 1);
  if (at != kNpos) {
    line.eol = lines_[at].eol;
    lines_[at] = line;
    return;
  }
  AddKey(path);
  std::size_t section = FindLastSection(key);
  // After the section's last value line.
  std::size_t insert = section + 1;
  for (std::size_t i = section + 1; i < lines_.size() && lines_[i].kind != LineKind::kSection; ++i) {
    if (lines_[i].kind == LineKind::kValue) insert = i + 1;
  }
  // A value that ends in "\" on the file's last line continues into whatever follows it: the new
  // line would read back as part of it. Then the new line goes first in the section instead.
  if (lines_[insert - 1].kind == LineKind::kValue && TrimRight(lines_[insert - 1].text).ends_with('\\') &&
      !Trim(lines_[insert - 1].data).starts_with('"')) {
    insert = section + 1;
  }
  if (lines_[insert - 1].eol.empty()) lines_[insert - 1].eol = EndingForLastLine(lines_[insert - 1].text, eol_);
  line.eol = eol_;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert), line);
}

std::string RegDocument::Serialize() const {
  std::string text;
  for (const Line& line : lines_) text += line.text + line.eol;
  const auto encoding = static_cast<Encoding>(encoding_);
  return Signature(encoding) + EncodeText(text, encoding);
}

}  // namespace classement::platform_text
