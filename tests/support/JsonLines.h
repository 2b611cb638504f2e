// Reading the headless transcript: one flat JSON object per line.
//
// Values are kept as text: strings unescaped, numbers and true/false/null as written. Nested
// objects and arrays are not part of the transcript and are refused.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace classement::testing {

using JsonObject = std::map<std::string, std::string>;

// One line; nullopt when it is not a flat JSON object.
std::optional<JsonObject> ParseJsonObject(const std::string& line);

// Every line of a transcript; a line that is not an object is kept as {"event":"<invalid>"}
// with its text under "line", so that a test sees it.
std::vector<JsonObject> ParseJsonLines(const std::string& text);

}  // namespace classement::testing
