// A fresh engine over a throw-away prefix, with its configuration file at the default place (on
// Windows the same places in the scratch folder: TempPrefix::Windows).
#pragma once

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "platform/Platform.h"
#include "tests/support/TempPrefix.h"

namespace classement::testing {

inline constexpr char kConfigNative[] = "drive_c/ProgramData/Classement/engine.cfg";

struct EngineFixture {
  // A drive exists on any machine; the folders below it are the engine's to create.
  EngineFixture() : files(NewFileSystem(prefix.root())), engine(NewEngineHere()) { prefix.MakeFolder("drive_c"); }

  std::unique_ptr<db::Engine> NewEngineHere() {
    return db::NewEngine(*files, db::EngineSettings{prefix.Windows(db::kDefaultConfigFile),
                                                    prefix.Windows("C:\\Program Files\\Classement\\")});
  }

  TempPrefix prefix;
  std::unique_ptr<FileSystem> files;
  std::unique_ptr<db::Engine> engine;
};

}  // namespace classement::testing
