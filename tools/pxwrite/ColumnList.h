// The column list that pxwrite takes on its command line: NAME:TYPE[SIZE] items separated by
// commas, TYPE being the Paradox letter (A, S, I, +, N, $, D, L), SIZE given for alpha only, as in
// "LETTERS_ID:+,Patients_ID:I,FileName:A255".
#pragma once

#include <string>
#include <vector>

#include "engine/paradox/testing/TableWriter.h"

namespace classement::paradox {

// Throws WriterError naming the item that is not understood.
std::vector<ColumnDef> ParseColumnList(const std::string& text);

}  // namespace classement::paradox
