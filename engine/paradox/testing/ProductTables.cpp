#include "engine/paradox/testing/ProductTables.h"

namespace classement::paradox {

std::vector<ColumnDef> LettersColumns() {
  return {{"LETTERS_ID", FieldType::kAutoInc, 0},  {"Patients_ID", FieldType::kLong, 0},
          {"FileName", FieldType::kAlpha, 255},    {"DateCourrier", FieldType::kDate, 0},
          {"Titre", FieldType::kAlpha, 60},        {"Medecins_ID", FieldType::kLong, 0},
          {"Imprime", FieldType::kLogical, 0}};
}

std::vector<ColumnDef> VersionColumns() {
  return {{"MODULE", FieldType::kAlpha, 20}, {"VERSION", FieldType::kLong, 0}};
}

const std::vector<std::string>& MarkerTableNames() {
  static const std::vector<std::string> kNames = {"metatable.db", "metafield.db", "tablelink.db",
                                                  "patients.db", "medecins.db"};
  return kNames;
}

void WriteMarkerTables(const std::string& folder, const WriterOptions& options) {
  const std::vector<std::vector<ColumnDef>> columns = {
      {{"TABLENAME", FieldType::kAlpha, 31}, {"TABLEID", FieldType::kLong, 0}},
      {{"TABLEID", FieldType::kLong, 0}, {"FIELDNAME", FieldType::kAlpha, 31}},
      {{"MASTER", FieldType::kAlpha, 31}, {"DETAIL", FieldType::kAlpha, 31}},
      {{"Patients_ID", FieldType::kAutoInc, 0}, {"Nom", FieldType::kAlpha, 40}, {"Prenom", FieldType::kAlpha, 40}},
      {{"Medecins_ID", FieldType::kAutoInc, 0}, {"Nom", FieldType::kAlpha, 40}},
  };
  for (std::size_t i = 0; i < columns.size(); ++i) {
    TableWriter::Create(folder + "/" + MarkerTableNames()[i], columns[i], options)->Finish();
  }
}

void WriteVersionTable(const std::string& folder,
                       const std::vector<std::pair<std::string, int>>& modules,
                       const WriterOptions& options) {
  auto writer = TableWriter::Create(folder + "/VERSION.DB", VersionColumns(), options);
  for (const auto& [module, version] : modules) writer->AddRow({module, std::to_string(version)});
  writer->Finish();
}

}  // namespace classement::paradox
