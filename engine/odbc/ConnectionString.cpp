/*
 * Turns the configuration's SQL Server driver record into settings, and those settings plus a
 * login into an ODBC connection string. The template's placeholders are filled with escaped
 * values, so a login cannot add keywords of its own. Session setup text is cut into single
 * statements here, and WithoutSecret keeps the password out of text meant for messages.
 */
#include <cstdlib>

#include "engine/odbc/OdbcConnection.h"
#include "platform/WindowsPath.h"

namespace classement::db {
namespace {

long PositiveNumber(const std::optional<std::string>& text, long fallback) {
  // Zero, negatives, trailing characters ("30s") and anything above 3600 give the fallback, so the
  // configuration cannot switch a timeout off with 0.
  if (!text || text->empty()) return fallback;
  char* end = nullptr;
  const long value = std::strtol(text->c_str(), &end, 10);
  if (end == nullptr || *end != '\0' || value <= 0 || value > 3600) return fallback;
  return value;
}

}  // namespace

OdbcDriverSettings OdbcDriverSettings::FromConfig(const ConfigDocument& config) {
  static constexpr const char* kPath = "\\DRIVERS\\MSSQL\\INIT\\";
  OdbcDriverSettings settings;
  // A field that is present but empty still replaces the default; only a missing one keeps it.
  if (auto v = config.Value(kPath, "ODBC DRIVER")) settings.driver = *v;
  if (auto v = config.Value(kPath, "CONNECT TEMPLATE")) settings.connect_template = *v;
  if (auto v = config.Value(kPath, "SESSION SETUP")) settings.session_setup = SplitStatements(*v);
  settings.login_timeout_seconds = PositiveNumber(config.Value(kPath, "LOGIN TIMEOUT"), settings.login_timeout_seconds);
  settings.connection_timeout_seconds =
      PositiveNumber(config.Value(kPath, "CONNECTION TIMEOUT"), settings.connection_timeout_seconds);
  settings.query_timeout_seconds = PositiveNumber(config.Value(kPath, "QUERY TIMEOUT"), settings.query_timeout_seconds);
  return settings;
}

std::string EscapeConnectionValue(const std::string& value) {
  const bool plain = value.find_first_of(";{}=") == std::string::npos &&
                     (value.empty() || (value.front() != ' ' && value.back() != ' '));
  if (plain) return value;
  std::string escaped = "{";
  for (char c : value) {
    escaped += c;
    // A closing brace is doubled so that it does not end the value: a}b becomes {a}}b}.
    if (c == '}') escaped += '}';
  }
  escaped += '}';
  return escaped;
}

std::string BuildConnectionString(const OdbcDriverSettings& settings, const OdbcLogin& login) {
  const std::string& t = settings.connect_template;
  std::string result;
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] == '{') {
      const std::size_t close = t.find('}', i + 1);
      if (close != std::string::npos) {
        const std::string name = AsciiUpperCase(std::string_view(t).substr(i + 1, close - i - 1));
        const std::string* value = nullptr;
        if (name == "DRIVER") value = &settings.driver;
        if (name == "SERVER") value = &login.server;
        if (name == "DATABASE") value = &login.database;
        if (name == "USER") value = &login.user;
        if (name == "PASSWORD") value = &login.password;
        if (value != nullptr) {
          // The inserted value is never scanned again, so a password containing {USER} stays as
          // typed.
          result += EscapeConnectionValue(*value);
          i = close + 1;
          continue;
        }
      }
    }
    // Only one character is copied, even for an unknown name, so in {{DRIVER}} the outer brace is
    // kept and the inner placeholder is still found.
    result += t[i++];
  }
  return result;
}

std::vector<std::string> SplitStatements(const std::string& text) {
  std::vector<std::string> statements;
  std::string current;
  char quote = 0;
  auto flush = [&] {
    if (current.find_first_not_of(" \t") != std::string::npos) {
      const std::size_t first = current.find_first_not_of(" \t");
      const std::size_t last = current.find_last_not_of(" \t");
      statements.push_back(current.substr(first, last - first + 1));
    }
    current.clear();
  };
  for (char c : text) {
    // Inside quotes a ";" does not split. A doubled quote closes and reopens, and an unclosed one
    // keeps the rest in one statement.
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      flush();
      continue;
    }
    current += c;
  }
  flush();
  return statements;
}

std::string WithoutSecret(const std::string& text, const std::string& secret) {
  // An empty string is found in every text, which would withhold them all.
  if (secret.empty()) return text;
  std::string doubled;
  for (char c : secret) {
    doubled += c;
    if (c == '}') doubled += '}';
  }
  // The password may appear raw or as EscapeConnectionValue writes it; any match replaces the
  // whole text.
  for (const std::string& form : {secret, doubled, "{" + doubled + "}"}) {
    if (text.find(form) != std::string::npos) return kWithheldText;
  }
  return text;
}

}  // namespace classement::db
