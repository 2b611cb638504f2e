// pxdump TABLE.DB [DEFAULT_CODE_PAGE]: header facts, then the rows as CSV on standard output.
// The exit status is listed in the help text below.
#include <charconv>
#include <iostream>
#include <string>

#include "engine/paradox/ParadoxTable.h"
#include "tools/pxdump/TableDump.h"
#include "version/ProgramVersion.h"

namespace {

// Printed on standard output with the help, but on standard error after a wrong command line.
constexpr const char* kUsage = "Utilisation : pxdump TABLE.DB [PAGE_DE_CODES]\n";

constexpr const char* kHelp =
    "Affiche les caractéristiques d'une table Paradox (lignes « # ») puis ses lignes en CSV\n"
    "(UTF-8, fins de ligne CRLF, la première ligne nomme les champs ; une valeur vide est NULL).\n"
    "\n"
    "  PAGE_DE_CODES  la page de codes des textes quand la table n'en indique pas (1252 par défaut)\n"
    "  --help         affiche cette aide et quitte\n"
    "  --version      affiche la version et quitte\n"
    "\n"
    "Code de sortie :\n"
    "  0  la table a été lue entièrement ;\n"
    "  1  la table est illisible ou endommagée (les lignes déjà écrites restent écrites) ;\n"
    "  2  ligne de commande incorrecte ;\n"
    "  3  toutes les lignes ont été écrites, mais des valeurs n'ont pas pu être lues (un mémo dont\n"
    "     le fichier .MB est absent ou endommagé, une valeur malformée) : chacune est marquée\n"
    "     <illisible>, et un seul avertissement sur la sortie d'erreur les compte.\n";

}  // namespace

int main(int argc, char** argv) {
  // Recognised as the sole argument only: "--help x" falls through to the option check below and
  // exits with 2.
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::cout << kUsage << kHelp;
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::cout << "pxdump " << classement::kProgramVersion << "\n";
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::cerr << kUsage << "pxdump --help pour l'aide.\n";
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with("--")) {
      std::cerr << "pxdump: option inconnue : " << argument << "\n" << kUsage;
      return 2;
    }
  }
  int default_code_page = 1252;
  if (argc == 3) {
    const std::string text = argv[2];
    // The whole text must be a number. "1252x" stops at the x, so the end pointer falls short and
    // it is refused, as are an empty text and a number too large for an int.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), default_code_page);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
      std::cerr << "pxdump: page de codes invalide : " << text << "\n";
      return 2;
    }
  }
  // Has to come before the first output of the dump; the messages printed above all end the
  // program.
  std::ios::sync_with_stdio(false);
  // Declared outside the try block so that the values counted before a ParadoxError can still be
  // reported.
  classement::paradox::UnreadableValues unreadable;
  int status = 0;
  try {
    classement::paradox::DumpTable(argv[1], default_code_page, std::cout, unreadable);
  } catch (const classement::paradox::ParadoxError& error) {
    // Sends out the rows already written before the error message, which keeps their order when
    // both streams go to the same place.
    std::cout.flush();
    std::cerr << "pxdump: " << error.what() << "\n";
    status = 1;
  }
  std::cout.flush();
  if (unreadable.count > 0) {
    std::cerr << "pxdump: avertissement : " << unreadable.count
              << (unreadable.count == 1 ? " valeur illisible, marquée " : " valeurs illisibles, marquées ")
              << classement::paradox::kUnreadableCell << " (la première : " << unreadable.first << ")\n";
    // A table that failed keeps status 1, even when values were unreadable too; both messages are
    // then printed.
    if (status == 0) status = 3;
  }
  return status;
}
