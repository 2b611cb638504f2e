/*
 * Cuts the text at its commas and turns each item into a ColumnDef, in the order given. An item is
 * split at its last colon into a name and a type letter, with digits after the letter for alpha.
 * The first bad item throws, so the caller gets no partial list.
 */
#include "tools/pxwrite/ColumnList.h"

#include <charconv>

namespace classement::paradox {

std::vector<ColumnDef> ParseColumnList(const std::string& text) {
  std::vector<ColumnDef> columns;
  std::size_t start = 0;
  // "<=" gives an empty text, or one ending in a comma, a last empty item, which is then refused.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, end - start);
    // The last colon, so a name may contain one: "A:B:I" is column "A:B" of type I.
    const std::size_t colon = item.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= item.size()) {
      throw WriterError("colonne mal décrite : \"" + item + "\" (attendu NOM:TYPE)");
    }
    ColumnDef column;
    column.name = item.substr(0, colon);
    const char letter = item[colon + 1];
    // The check above ensures that colon + 2 is at most the item's length, so this gives "" when
    // nothing follows the letter.
    const std::string size = item.substr(colon + 2);
    static constexpr FieldType kAllowed[] = {FieldType::kAlpha, FieldType::kShort, FieldType::kLong,
                                             FieldType::kAutoInc, FieldType::kNumber, FieldType::kCurrency,
                                             FieldType::kDate, FieldType::kLogical};
    bool known = false;
    for (FieldType type : kAllowed) {
      if (static_cast<char>(type) == letter) column.type = type, known = true;
    }
    if (!known) throw WriterError("type de colonne inconnu : \"" + item + "\"");
    if (column.type == FieldType::kAlpha) {
      const auto result = std::from_chars(size.data(), size.data() + size.size(), column.size);
      if (size.empty() || result.ec != std::errc() || result.ptr != size.data() + size.size()) {
        throw WriterError("taille alpha manquante ou invalide : \"" + item + "\"");
      }
    } else if (!size.empty()) {
      throw WriterError("taille donnée pour un type de taille fixe : \"" + item + "\"");
    }
    columns.push_back(column);
    start = end + 1;
  }
  return columns;
}

}  // namespace classement::paradox
