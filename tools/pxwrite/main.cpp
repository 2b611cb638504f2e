// pxwrite: builds Paradox tables for the demo practice and by hand.
//   pxwrite table OUT.DB COLUMNS [options] < rows.csv   rows as CSV, no header line; empty = NULL
//   pxwrite letters OUT.DB [options] < rows.csv         the LETTERS columns of the product
//   pxwrite version FOLDER MODULE=NUMBER...             FOLDER/VERSION.DB
//   pxwrite markers FOLDER                              the five empty marker tables
// options: --code-page N (1252), --block-kib K (2; 1..32), --format 12|9 (12 = 7.x, 9 = 4.x)
//   pxwrite --help | --version
// Exits 0 on success, 1 with a message when a value or the file is refused, 2 on a bad command line.
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "engine/paradox/testing/ProductTables.h"
#include "engine/paradox/testing/TableWriter.h"
#include "tools/pxwrite/ColumnList.h"
#include "tools/pxwrite/CsvRows.h"
#include "version/ProgramVersion.h"

namespace {
using namespace classement::paradox;

constexpr const char* kUsage =
    "Utilisation : pxwrite table SORTIE.DB COLONNES [options] < lignes.csv\n"
    "              pxwrite letters SORTIE.DB [options] < lignes.csv\n"
    "              pxwrite version DOSSIER MODULE=NUMÉRO...\n"
    "              pxwrite markers DOSSIER\n"
    "options : --code-page N  --block-kib K  --format 12|9\n";

constexpr const char* kHelp =
    "Écrit des tables Paradox, pour le cabinet d'exemple et les essais à la main.\n"
    "\n"
    "  table     une table aux COLONNES données (« NOM:TYPE[TAILLE],... », par exemple\n"
    "            « LETTERS_ID:+,FileName:A255 »), ses lignes en CSV\n"
    "            sur l'entrée standard, sans ligne d'en-tête ; une valeur vide est NULL\n"
    "  letters   la table LETTERS du logiciel, ses lignes en CSV sur l'entrée standard\n"
    "  version   DOSSIER/VERSION.DB, une ligne par MODULE=NUMÉRO\n"
    "  markers   les cinq tables vides qui marquent une base\n"
    "\n"
    "  --code-page N  la page de codes des textes (1252 par défaut)\n"
    "  --block-kib K  la taille des blocs en Kio (2 par défaut, de 1 à 32)\n"
    "  --format 12|9  le format du fichier (12 : Paradox 7, par défaut ; 9 : Paradox 4)\n"
    "  --help         affiche cette aide et quitte\n"
    "  --version      affiche la version et quitte\n"
    "\n"
    "Code de sortie : 0 la table est écrite ; 1 une valeur ou le fichier est refusé (message sur\n"
    "la sortie d'erreur) ; 2 ligne de commande incorrecte.\n";

// Returns the exit code, so main can leave with `return Usage()`. The text goes to standard error
// here, while --help prints the same usage on standard output.
int Usage() {
  std::cerr << kUsage << "pxwrite --help pour l'aide.\n";
  return 2;
}

// True only when the whole text is one decimal number that fits an int: "1252" and "-3" pass,
// while "", "12x", " 12", "+12" and 99999999999 are refused. from_chars stops at the first foreign
// character, so the comparison with the end of the text is what refuses "12x". `value` may already
// hold 12 by then, so use it only after a true result.
bool ParseInt(const std::string& text, int& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Reads the options from `args[first]` on; false on one not understood.
bool ParseOptions(const std::vector<std::string>& args, std::size_t first, WriterOptions& options) {
  // Options come as name and value pairs, hence the step of two. A last name without its value is
  // refused, and when an option is repeated the later value replaces the earlier one.
  for (std::size_t i = first; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return false;
    // Picks the field an option fills, so the three share one parsing path. Only the number's form
    // is checked here, not its range.
    int* target = args[i] == "--code-page"   ? &options.code_page
                  : args[i] == "--block-kib" ? &options.block_size_kib
                  : args[i] == "--format"    ? &options.version_byte
                                             : nullptr;
    if (target == nullptr || !ParseInt(args[i + 1], *target)) return false;
  }
  return true;
}

// Copies standard input into a new table, holding one row at a time in `cells`. An exception
// leaves at once, skips Finish and ends in main as exit code 1.
void WriteFromCsv(const std::string& path, const std::vector<ColumnDef>& columns, const WriterOptions& options) {
  auto writer = TableWriter::Create(path, columns, options);
  CsvRows rows(std::cin);
  std::vector<Cell> cells;
  // Counts CSV rows from 1, so a quoted cell that holds a line break still counts as one row.
  long line = 0;
  while (rows.Next(cells)) {
    ++line;
    try {
      writer->AddRow(cells);
    } catch (const WriterError& error) {
      // Puts the row number before the writer's message, since the row is known only here. A
      // CsvError passes by untouched because it already names its line.
      throw WriterError("ligne " + std::to_string(line) + " : " + error.what());
    }
  }
  // Runs once the input has ended and the last row has been accepted.
  writer->Finish();
  std::cerr << path << " : " << writer->RowsWritten() << " lignes\n";
}

}  // namespace

int main(int argc, char** argv) {
  // The program name is left out, so args[0] is the command and args[1] its output file or folder.
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Recognised only as the sole argument; next to others, --help is taken as a command or an
  // option and refused.
  if (args.size() == 1 && args[0] == "--help") {
    std::cout << kUsage << "\n" << kHelp;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "pxwrite " << classement::kProgramVersion << "\n";
    return 0;
  }
  if (args.size() < 2) return Usage();
  WriterOptions options;
  try {
    const std::string& command = args[0];
    if (command == "table") {
      // Options start at index 3 because the column list takes index 2; `letters` has fixed
      // columns, so its options start at 2.
      if (args.size() < 3 || !ParseOptions(args, 3, options)) return Usage();
      WriteFromCsv(args[1], ParseColumnList(args[2]), options);
    } else if (command == "letters") {
      if (!ParseOptions(args, 2, options)) return Usage();
      WriteFromCsv(args[1], LettersColumns(), options);
    } else if (command == "version") {
      std::vector<std::pair<std::string, int>> modules;
      // Splits at the first '=': "DATABASE=430" gives the name DATABASE and the number 430, while
      // "A=B=3" is refused because "B=3" is no number. The arguments are checked before
      // WriteVersionTable is called, so a bad one writes nothing. This command takes no options,
      // and the default ones are passed on.
      for (std::size_t i = 2; i < args.size(); ++i) {
        const auto equals = args[i].find('=');
        int number = 0;
        if (equals == std::string::npos || !ParseInt(args[i].substr(equals + 1), number)) return Usage();
        modules.emplace_back(args[i].substr(0, equals), number);
      }
      WriteVersionTable(args[1], modules, options);
    } else if (command == "markers") {
      if (args.size() != 2) return Usage();
      WriteMarkerTables(args[1], options);
    } else {
      return Usage();
    }
  } catch (const std::exception& error) {  // WriterError, CsvError
    // Covers whatever the commands throw, including from the column list. Bad usage has already
    // returned 2, which keeps the two exit codes apart.
    std::cerr << "pxwrite: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
