/*
 * Turns a column name into its index for the by-name getters, throwing where FieldIndex gives -1.
 */
#include "platform/DatabaseEngine.h"

#include "platform/Errors.h"

namespace classement::db {

int Query::RequireField(std::string_view name) const {
  const int index = FieldIndex(name);
  if (index < 0) {
    throw EDatabaseError("Champ '" + std::string(name) + "' introuvable");
  }
  return index;
}

}  // namespace classement::db
