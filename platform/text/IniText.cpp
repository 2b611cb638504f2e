#include "platform/text/IniText.h"

#include <vector>

#include "platform/text/CaseFold.h"
#include "platform/text/TextCodec.h"

namespace classement::platform_text {
namespace {

struct Line {
  std::size_t start = 0;        // offset of the line in the body
  std::size_t content_end = 0;  // end of its text, before "\r\n" or "\n"
  std::size_t end = 0;          // after its line ending
  std::string text;             // decoded text
};

struct Body {
  Encoding encoding;
  std::size_t offset;  // signature size
  std::string_view bytes;
  std::vector<Line> lines;
};

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

Body Split(std::string_view whole) {
  Body body{DetectEncoding(whole), 0, {}, {}};
  body.offset = SignatureSize(body.encoding);
  body.bytes = whole.substr(body.offset);
  const std::size_t unit = body.encoding == Encoding::kUtf16Le ? 2 : 1;
  auto is = [&](std::size_t at, char c) {
    if (at + unit > body.bytes.size()) return false;
    return body.bytes[at] == c && (unit == 1 || body.bytes[at + 1] == '\0');
  };
  std::size_t start = 0;
  while (start < body.bytes.size()) {
    std::size_t at = start;
    while (at < body.bytes.size() && !is(at, '\n')) at += unit;
    Line line;
    line.start = start;
    line.end = at < body.bytes.size() ? at + unit : body.bytes.size();
    line.content_end = std::min(at, body.bytes.size());
    if (line.content_end >= start + unit && is(line.content_end - unit, '\r') && at < body.bytes.size()) {
      line.content_end -= unit;
    }
    line.text = DecodeText(body.bytes.substr(start, line.content_end - start), body.encoding);
    body.lines.push_back(std::move(line));
    start = at + unit;
  }
  return body;
}

std::optional<std::string> SectionName(std::string_view text) {
  text = Trim(text);
  if (!text.starts_with('[')) return std::nullopt;
  text.remove_prefix(1);
  const auto close = text.find(']');
  return std::string(Trim(text.substr(0, close)));
}

bool IsComment(std::string_view text) {
  text = Trim(text);
  return text.starts_with(';') || text.starts_with('#');
}

// The line index of the first matching section header; lines.size() when none.
std::size_t FindSection(const Body& body, std::string_view section) {
  for (std::size_t i = 0; i < body.lines.size(); ++i) {
    const auto name = SectionName(body.lines[i].text);
    if (name && FoldEqual(*name, Trim(section))) return i;
  }
  return body.lines.size();
}

// Within the section opened at `header`: the first line of `key`, and one past the section's last
// line.
std::pair<std::size_t, std::size_t> FindKey(const Body& body, std::size_t header, std::string_view key) {
  std::size_t found = body.lines.size();
  std::size_t i = header + 1;
  for (; i < body.lines.size(); ++i) {
    const std::string& text = body.lines[i].text;
    if (SectionName(text)) break;
    if (found != body.lines.size() || IsComment(text)) continue;
    const auto equals = text.find('=');
    if (equals != std::string::npos && FoldEqual(Trim(std::string_view(text).substr(0, equals)), Trim(key))) {
      found = i;
    }
  }
  return {found, i};
}

std::string LineEnding(const Body& body) {
  for (const Line& line : body.lines) {
    if (line.end > line.content_end) {
      return line.end - line.content_end == 2 * (body.encoding == Encoding::kUtf16Le ? 2 : 1) ? "\r\n" : "\n";
    }
  }
  return "\r\n";
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view bytes, std::string_view section,
                                        std::string_view key) {
  const Body body = Split(bytes);
  const std::size_t header = FindSection(body, section);
  if (header == body.lines.size()) return std::nullopt;
  const auto [line, section_end] = FindKey(body, header, key);
  if (line == body.lines.size()) return std::nullopt;
  const std::string& text = body.lines[line].text;
  std::string_view value = Trim(std::string_view(text).substr(text.find('=') + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

namespace {

// Replaces the half UTF-16 character that ends `bytes` by the replacement character it reads as.
void CompleteHalfCharacter(std::string& bytes) {
  bytes.pop_back();
  bytes += "\xFD\xFF";
}

// The ending to give the file's last line, which had none, when a line is added after it. A line
// that ends in a lone carriage return read with that return in its value; it must read the same
// once it is no longer last, so it takes "\r\n" whatever the file's own ending ("\r" + "\n" would
// read as one ending and take the return out of the value).
std::string EndingAfterLastLine(const std::string& text, const std::string& file_eol) {
  return !text.empty() && text.back() == '\r' ? std::string("\r\n") : file_eol;
}

// The edit itself, in the file's own encoding.
std::string EditLine(std::string_view bytes, std::string_view section, std::string_view key, std::string_view value) {
  const Body body = Split(bytes);
  const std::string eol = LineEnding(body);
  auto encode = [&](std::string_view text) { return EncodeText(text, body.encoding); };
  const std::string_view whole_body = body.bytes;
  std::string result(bytes.substr(0, body.offset));

  const std::size_t header = FindSection(body, section);
  if (header == body.lines.size()) {
    result += whole_body;
    // A UTF-16 file cut after half a character: the reader takes that half for a replacement
    // character (U+FFFD), so the edit writes it as one. What is added then starts on a character
    // and reads back, and nothing reads otherwise than before.
    if (body.encoding == Encoding::kUtf16Le && whole_body.size() % 2 != 0) CompleteHalfCharacter(result);
    if (!body.lines.empty() && body.lines.back().end == body.lines.back().content_end) {
      result += encode(EndingAfterLastLine(body.lines.back().text, eol));
    }
    result += encode("[" + std::string(section) + "]" + eol + std::string(key) + "=" + std::string(value) + eol);
    return result;
  }
  const auto [line, section_end] = FindKey(body, header, key);
  if (line != body.lines.size()) {
    const Line& old = body.lines[line];
    const std::string kept = old.text.substr(0, old.text.find('=') + 1);
    result += whole_body.substr(0, old.start);
    result += encode(kept + std::string(value));
    result += whole_body.substr(old.content_end);
    return result;
  }
  // After the section's last line that is not blank.
  std::size_t last = header;
  for (std::size_t i = header + 1; i < section_end; ++i) {
    if (!Trim(body.lines[i].text).empty()) last = i;
  }
  const Line& after = body.lines[last];
  result += whole_body.substr(0, after.end);
  if (body.encoding == Encoding::kUtf16Le && after.end % 2 != 0) CompleteHalfCharacter(result);  // as above
  if (after.end == after.content_end) result += encode(EndingAfterLastLine(after.text, eol));
  result += encode(std::string(key) + "=" + std::string(value) + eol);
  result += whole_body.substr(after.end);
  return result;
}

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string SetIniValue(std::string_view bytes, std::string_view section, std::string_view key,
                        std::string_view value) {
  std::string result = EditLine(bytes, section, key, value);
  // A file without a signature is told ANSI or UTF-8 by its bytes, so an edit can change how the
  // whole file reads: removing the one byte that was not UTF-8, or writing ANSI bytes that happen
  // to be UTF-8. Such a file is rewritten as UTF-16LE with a signature, which this reader and
  // Windows' profile functions both read for what it is: every other line reads as before and the
  // value as written.
  const Encoding encoding = DetectEncoding(bytes);
  if (SignatureSize(encoding) == 0 && DetectEncoding(result) != encoding && !IsAscii(result)) {
    const std::string unicode = Signature(Encoding::kUtf16Le) +
                                EncodeText(DecodeText(bytes, encoding), Encoding::kUtf16Le);
    result = EditLine(unicode, section, key, value);
  }
  return result;
}

}  // namespace classement::platform_text
