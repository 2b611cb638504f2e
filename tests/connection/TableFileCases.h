// Folders with and without the product's five Paradox table files, for the fake and the real disk.
#pragma once

#include <string>
#include <vector>

namespace classement::testing {

struct TableFileCase {
  std::string name;
  std::vector<std::string> present;  // file names in the database folder
  bool expected;                     // HasParadoxTables
};

inline std::vector<TableFileCase> TableFileCases() {
  return {
      {"all five", {"metatable.db", "metafield.db", "tablelink.db", "patients.db", "medecins.db"},
       true},
      {"all five in capitals",
       {"METATABLE.DB", "METAFIELD.DB", "TABLELINK.DB", "PATIENTS.DB", "MEDECINS.DB"}, true},
      {"mixed case", {"MetaTable.db", "metaFIELD.DB", "TableLink.Db", "Patients.db", "medecins.DB"},
       true},
      {"medecins.db missing", {"metatable.db", "metafield.db", "tablelink.db", "patients.db"},
       false},
      {"metatable.db missing", {"metafield.db", "tablelink.db", "patients.db", "medecins.db"},
       false},
      {"a near name", {"metatable.db", "metafield.db", "tablelink.db", "patients.db", "medecin.db"},
       false},
      {"none", {}, false},
      {"other tables only", {"letters.db", "version.db"}, false},
  };
}

}  // namespace classement::testing
