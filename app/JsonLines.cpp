/*
 * Builds one JSON object as text and writes it as one line. Each adding method calls Key, which
 * puts in the comma and the escaped key, then appends the value and returns the object so that
 * calls can be chained. The braces are added only by Line, so an object can still grow after it
 * has been read. Keys come out in the order of the calls, and a repeated key is not merged.
 */
#include "app/JsonLines.h"

#include <cstdio>

#include "platform/Utf8.h"

namespace classement {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // Zero means that no valid sequence starts here. Only one byte is then skipped, so a valid
    // character right after a bad byte is kept.
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  out += '"';
  return out;
}

void JsonObject::Key(std::string_view key) {
  // An empty body means this is the first member, which takes no comma.
  if (!body_.empty()) body_ += ',';
  body_ += JsonString(key);
  body_ += ':';
}

JsonObject& JsonObject::Text(std::string_view key, std::string_view value) {
  Key(key);
  body_ += JsonString(value);
  return *this;
}

JsonObject& JsonObject::Number(std::string_view key, std::int64_t value) {
  Key(key);
  body_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Boolean(std::string_view key, bool value) {
  Key(key);
  body_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::OptionalText(std::string_view key, const std::optional<std::string>& value) {
  if (value) return Text(key, *value);
  Key(key);
  body_ += "null";
  return *this;
}

std::string JsonObject::Line() const { return "{" + body_ + "}"; }

void EventWriter::Write(const JsonObject& event) {
  out_ << event.Line() << '\n';
  out_.flush();
}

}  // namespace classement
