/*
 * Turns a journal's text back into a JournalContent. ParseJournal cuts the text into lines,
 * SplitCsvLine cuts each line into fields, and the first field selects the kind of line: an
 * intention, the end, or else an operation for ReadOperation. The first non-empty line must be the
 * header, and a bad one refuses the whole text. After it a bad line only adds to unreadable_lines,
 * so what was noted around it is still returned.
 */
#include "reclassify/JournalContent.h"

#include <charconv>

namespace classement {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct OperationWord {
  const char* word;
  JournalOperation operation;
};
// Read in both directions, by ReadOperation and by JournalOperationName. The words are compared
// byte for byte with the journal's, so changing one makes lines written with the old word
// unreadable.
constexpr OperationWord kOperationWords[] = {
    {"dossier", JournalOperation::kFolder},
    {"déplacement", JournalOperation::kMove},
    {"copie", JournalOperation::kCopy},
    {"renommage", JournalOperation::kRename},
    {"suppression", JournalOperation::kDelete},
    {"remplacement", JournalOperation::kReplace},
    {"suppression de dossier", JournalOperation::kRemoveFolder},
};

// The whole text must be the number: "12" gives 12, while "", "12x", "+5", "-1" and a value too
// large for long long give nullopt.
std::optional<long long> ParseCount(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// A path field: the apostrophe the report puts before a leading "=", "+", "-" or "@" comes off
// (a Windows path never begins with an apostrophe).
std::string PathField(const std::string& field) {
  if (field.size() >= 2 && field[0] == '\'' &&
      (field[1] == '=' || field[1] == '+' || field[1] == '-' || field[1] == '@')) {
    return field.substr(1);
  }
  return field;
}

// Fields: word, row, from, to, size, time. On false the entry may be partly filled, and the caller
// drops it.
bool ReadOperation(const std::vector<std::string>& fields, JournalEntry& entry) {
  if (fields.size() != 6) return false;
  bool known = false;
  for (const OperationWord& word : kOperationWords) {
    if (fields[0] == word.word) {
      entry.operation = word.operation;
      known = true;
    }
  }
  const auto row = ParseCount(fields[1]);
  if (!known || !row) return false;
  entry.row = *row;
  entry.from = PathField(fields[2]);
  entry.to = PathField(fields[3]);
  // Size and time go together: both empty means no facts were noted, but one without the other
  // fails below and makes the line unreadable.
  if (fields[4].empty() && fields[5].empty()) return true;
  const auto size = ParseCount(fields[4]);
  const auto time = ParseUtcTimeText(fields[5]);
  if (!size || !time) return false;
  entry.facts = FileFacts{*size, *time};
  return true;
}

}  // namespace

const char* JournalOperationName(JournalOperation operation) {
  for (const OperationWord& word : kOperationWords) {
    if (word.operation == operation) return word.word;
  }
  return "?";
}

std::vector<std::string> SplitCsvLine(std::string_view line) {
  // Starts with one field, so the result is never empty and fields[0] can be read even for an
  // empty line.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        fields.back().push_back(c);
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        fields.back().push_back('"');
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ';') {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  return fields;
}

std::optional<std::int64_t> ParseUtcTimeText(std::string_view text) {
  // 0123456789012345678901234567890
  // 2026-12-17T16:54:03.123456789Z
  if (text.size() != 30 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.' || text[29] != 'Z') {
    return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t length) -> std::optional<std::int64_t> {
    std::int64_t value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const auto year = number(0, 4), month = number(5, 2), day = number(8, 2), hour = number(11, 2),
             minute = number(14, 2), second = number(17, 2), fraction = number(20, 9);
  if (!year || !month || !day || !hour || !minute || !second || !fraction) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  // A proleptic Gregorian date to days since 1970-01-01 (the era-based method, years beginning on
  // 1 March), the inverse of UtcTimeText's.
  const std::int64_t y = *year - (*month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t month_from_march = *month > 2 ? *month - 3 : *month + 9;
  // Days before the month, counted from March: 0 for March, (153 + 2) / 5 = 31 for April, 308 / 5
  // = 61 for May.
  const std::int64_t day_of_year = (153 * month_from_march + 2) / 5 + *day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 1970-01-01 gives era 4 and day 135080 of it: 584388 + 135080 - 719468 = 0.
  const std::int64_t days = era * 146097 + day_of_era - 719468;
  return ((days * 86400 + *hour * 3600 + *minute * 60 + *second) * 1000000000) + *fraction;
}

std::optional<JournalContent> ParseJournal(std::string_view text, std::string& problem) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  JournalContent content;
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const bool torn = end == std::string_view::npos;  // the last line, cut short by a crash
    std::string_view line = text.substr(0, end);
    text.remove_prefix(torn ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    const std::vector<std::string> fields = SplitCsvLine(line);
    if (first) {
      first = false;
      if (torn || fields.size() != 4 || fields[0] != "Journal" || fields[1] != "1" || fields[2].empty()) {
        problem = "ce fichier n'est pas le journal d'un traitement.";
        return std::nullopt;
      }
      content.database_folder = PathField(fields[2]);
      if (!content.database_folder.ends_with('\\')) content.database_folder.push_back('\\');
      content.start = fields[3];
      continue;
    }
    // A torn line is not even tried: a path or number cut short could still look whole.
    bool read = !torn;
    if (read && fields[0] == "intention") {
      // A wrong field count passes an empty text, which ParseCount refuses, so fields[2] to
      // fields[4] are read only when they exist.
      const auto row = ParseCount(fields.size() == 5 ? fields[1] : std::string());
      read = row.has_value();
      if (read) content.intentions.push_back({*row, fields[2], fields[3], PathField(fields[4])});
    } else if (read && fields[0] == "fin") {
      const auto rows = ParseCount(fields.size() == 3 ? fields[1] : std::string());
      read = rows.has_value() && (fields[2] == "terminé" || fields[2] == "interrompu");
      if (read) {
        content.ended = true;
        content.complete = fields[2] == "terminé";
        content.rows_handled = *rows;
      }
    } else if (read) {
      JournalEntry entry;
      read = ReadOperation(fields, entry);
      if (read) content.operations.push_back(std::move(entry));
    }
    if (!read) ++content.unreadable_lines;
  }
  // Still true when the text held nothing but a byte order mark or empty lines.
  if (first) {
    problem = "ce fichier est vide.";
    return std::nullopt;
  }
  return content;
}

}  // namespace classement
