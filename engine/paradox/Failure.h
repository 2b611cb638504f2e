// One shape for every reading error: the file, then what is wrong with it, in French since the
// message reaches the user as it is.
#pragma once

#include <string>

#include "engine/paradox/ParadoxTable.h"

namespace classement::paradox {

[[noreturn]] inline void Fail(const std::string& path, const std::string& what) {
  throw ParadoxError("Table Paradox \xC2\xAB " + path + " \xC2\xBB : " + what);
}

}  // namespace classement::paradox
