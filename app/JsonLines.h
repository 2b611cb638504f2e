// The headless mode's transcript: one JSON object a line, UTF-8.
//
// Values are texts, whole numbers, booleans or null. Texts are escaped as JSON requires (quote,
// backslash and every control character; "\r" stays "\r"); bytes that are not valid UTF-8 become
// U+FFFD, so that the transcript is always valid UTF-8 whatever a file name held.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace classement {

// A text as a JSON string, quotes included.
std::string JsonString(std::string_view text);

class JsonObject {
 public:
  JsonObject& Text(std::string_view key, std::string_view value);
  JsonObject& Number(std::string_view key, std::int64_t value);
  JsonObject& Boolean(std::string_view key, bool value);
  // The text, or null when absent.
  JsonObject& OptionalText(std::string_view key, const std::optional<std::string>& value);
  std::string Line() const;  // "{...}" without the line end

 private:
  void Key(std::string_view key);
  std::string body_;
};

// Writes each object on a line of its own and flushes, so that a reader sees every event at once.
class EventWriter {
 public:
  explicit EventWriter(std::ostream& out) : out_(out) {}
  void Write(const JsonObject& event);

 private:
  std::ostream& out_;
};

}  // namespace classement
