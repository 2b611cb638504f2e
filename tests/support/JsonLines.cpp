/*
 * Splits a transcript into lines and reads each one as a flat JSON object with a small
 * hand-written reader. The reader keeps one position in the line, and its helpers move it past
 * whatever they accept, without going back. A refusal at any depth comes up as nullopt and ends
 * that line's parse. ParseJsonLines then stores a marker entry instead, so one bad line does not
 * hide those after it.
 */
#include "tests/support/JsonLines.h"

#include <cstdint>
#include <sstream>

#include "platform/Utf8.h"

namespace classement::testing {

namespace {

class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  std::optional<JsonObject> Object() {
    JsonObject object;
    SkipBlanks();
    if (!Take('{')) return std::nullopt;
    SkipBlanks();
    if (Take('}')) return End(object);
    while (true) {
      SkipBlanks();
      auto key = String();
      if (!key) return std::nullopt;
      SkipBlanks();
      if (!Take(':')) return std::nullopt;
      SkipBlanks();
      auto value = Value();
      if (!value) return std::nullopt;
      // A repeated key keeps its last value: {"a":1,"a":2} gives a = 2.
      object[*key] = *value;
      SkipBlanks();
      // The loop demands another key after a comma, so {"a":1,} is refused at the brace.
      if (Take(',')) continue;
      if (Take('}')) return End(object);
      return std::nullopt;
    }
  }

 private:
  // Only blanks may follow the closing brace; a second object on the same line makes the whole
  // line invalid.
  std::optional<JsonObject> End(JsonObject& object) {
    SkipBlanks();
    if (pos_ != text_.size()) return std::nullopt;
    return object;
  }

  // A quoted value is unescaped by String(); any other run of characters up to a comma, brace or
  // space is kept as written, without checking that it is a number or a literal.
  std::optional<std::string> Value() {
    if (pos_ < text_.size() && text_[pos_] == '"') return String();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' && text_[pos_] != ' ') {
      if (text_[pos_] == '{' || text_[pos_] == '[') return std::nullopt;
      ++pos_;
    }
    // Nothing stood where the value belongs, as in {"a":}.
    if (pos_ == start) return std::nullopt;
    return text_.substr(start, pos_ - start);
  }

  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return out;
      // Where char is signed, UTF-8 bytes from 0x80 up are negative; without the cast they would
      // be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) return std::nullopt;
      const char e = text_[pos_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          auto unit = Hex4();
          if (!unit) return std::nullopt;
          std::uint32_t code = *unit;
          if (code >= 0xD800 && code < 0xDC00) {
            if (!Take('\\') || !Take('u')) return std::nullopt;
            auto low = Hex4();
            if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
          }
          AppendUtf8(out, code);
          break;
        }
        default: return std::nullopt;
      }
    }
    // The text ran out before the closing quote.
    return std::nullopt;
  }

  std::optional<std::uint32_t> Hex4() {
    if (pos_ + 4 > text_.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') value |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') value |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return std::nullopt;
    }
    return value;
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool Take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Held by reference, so the line must outlive the reader.
  const std::string& text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<JsonObject> ParseJsonObject(const std::string& line) { return Reader(line).Object(); }

std::vector<JsonObject> ParseJsonLines(const std::string& text) {
  std::vector<JsonObject> events;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (auto object = ParseJsonObject(line)) {
      events.push_back(std::move(*object));
    } else {
      events.push_back({{"event", "<invalid>"}, {"line", line}});
    }
  }
  return events;
}

}  // namespace classement::testing
