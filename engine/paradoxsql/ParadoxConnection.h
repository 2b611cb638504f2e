// A folder of Paradox tables as a connection: our own small SQL over the table files.
//
// Statements accepted: SELECT * | column [, column...] FROM table [WHERE column = constant
// [AND column = constant ...]] with an optional final ";". Table `NAME` is the file NAME.db of
// the folder, matched without regard to case. Nothing is ever written to the folder: no lock,
// index or blob file is created or changed.
#pragma once

#include <memory>
#include <string>

#include "engine/Connection.h"
#include "platform/FileSystem.h"

namespace classement::db {

// `folder` is a Windows path ending in "\" that exists; `default_code_page` decodes the tables that
// name no code page. Never throws: failures come with Execute.
std::shared_ptr<Connection> OpenParadoxConnection(FileSystem& files, const std::string& folder, int default_code_page);

}  // namespace classement::db
