// pxdump TABLE.DB [DEFAULT_CODE_PAGE]: header facts, then the rows as CSV on standard output.
// Exits 1 with a message on standard error when the table cannot be read, 2 on a bad command line.
#include <charconv>
#include <iostream>
#include <string>

#include "engine/paradox/ParadoxTable.h"
#include "tools/pxdump/TableDump.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: pxdump TABLE.DB [DEFAULT_CODE_PAGE]\n";
    return 2;
  }
  int default_code_page = 1252;
  if (argc == 3) {
    const std::string text = argv[2];
    const auto result = std::from_chars(text.data(), text.data() + text.size(), default_code_page);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
      std::cerr << "pxdump: page de codes invalide : " << text << "\n";
      return 2;
    }
  }
  std::ios::sync_with_stdio(false);
  try {
    classement::paradox::DumpTable(argv[1], default_code_page, std::cout);
  } catch (const classement::paradox::ParadoxError& error) {
    std::cout.flush();
    std::cerr << "pxdump: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
