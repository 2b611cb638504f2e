// The storage kind that DBType and the database folder decide, for the fake and the real version
// file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "connection/ConnectionProfile.h"

namespace classement::testing {

struct DbTypeCase {
  std::string name;
  std::optional<std::string> earlier;  // DBType of an earlier set-up in this run
  std::optional<std::string> db_type;  // as written in the file; nullopt: no such key
  std::vector<std::string> tables;     // table files in the database folder
  StorageKind expected;
};

inline std::vector<DbTypeCase> DbTypeCases() {
  const auto kParadox = StorageKind::kParadox;
  const auto kSql = StorageKind::kSqlServer;
  const std::vector<std::string> all = {"metatable.db", "metafield.db", "tablelink.db",
                                        "patients.db", "medecins.db"};
  const std::vector<std::string> no_medecins(all.begin(), all.end() - 1);
  const std::vector<std::string> capitals = {"METATABLE.DB", "MetaField.db", "TABLELINK.DB",
                                             "patients.DB", "Medecins.Db"};
  const auto none = std::nullopt;
  return {
      {"missing, all five", none, none, all, kParadox},
      {"missing, all five in other cases", none, none, capitals, kParadox},
      {"missing, medecins.db missing", none, none, no_medecins, kSql},
      {"missing, none", none, none, {}, kSql},
      {"empty, all five", none, "", all, kParadox},
      {"-1, all five", none, "-1", all, kParadox},
      {"0, all five", none, "0", all, kSql},
      {"1, none", none, "1", {}, kParadox},
      {"0x1, none", none, "0x1", {}, kParadox},
      {"$1, none", none, "$1", {}, kParadox},
      {"a word, all five", none, "Paradox", all, kParadox},
      {"a word, none", none, "Paradox", {}, kSql},
      {"7 on the first set-up", none, "7", all, kSql},
      {"7 after a Paradox set-up", "1", "7", {}, kParadox},
      {"7 after a SQL set-up", "0", "7", all, kSql},
      {"0 after a Paradox set-up", "1", "0", all, kSql},
      {"missing after a Paradox set-up, none", "1", none, {}, kSql},
  };
}

}  // namespace classement::testing
