// The host product's tables as the utility meets them, for building sample practices in the tests,
// the demo and the benchmarks: LETTERS (one row per letter), VERSION (the database version per
// module) and the five tables whose presence marks a folder as a Paradox database.
#pragma once

#include <string>
#include <vector>

#include "engine/paradox/testing/TableWriter.h"

namespace classement::paradox {

// LETTERS_ID (autoincrement), Patients_ID (long), FileName (A255), then DateCourrier (date),
// Titre (A60), Medecins_ID (long) and Imprime (logical).
std::vector<ColumnDef> LettersColumns();
// The positions of the columns that the utility reads, in LettersColumns().
constexpr std::size_t kLettersIdColumn = 0;
constexpr std::size_t kPatientsIdColumn = 1;
constexpr std::size_t kFileNameColumn = 2;

// MODULE (A20), VERSION (long).
std::vector<ColumnDef> VersionColumns();

// The file names of the five marker tables, in the order the product's folder test checks them.
const std::vector<std::string>& MarkerTableNames();

// Creates the five marker tables, empty, in `folder` (which must exist). Throws WriterError.
void WriteMarkerTables(const std::string& folder, const WriterOptions& options = {});

// Writes `folder`/VERSION.DB with one row per (module, version) pair. Throws WriterError.
void WriteVersionTable(const std::string& folder,
                       const std::vector<std::pair<std::string, int>>& modules,
                       const WriterOptions& options = {});

}  // namespace classement::paradox
