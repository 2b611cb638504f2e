/*
 * Serves the session calls by handing alias work to the shared core and by keeping the private and
 * network folders in it. The session has no state besides its reference to the core, so a change
 * made here is seen by everything else that uses the same core.
 */
#include "engine/SessionImpl.h"

#include "platform/Errors.h"
#include "platform/WindowsPath.h"

namespace classement::db {

bool SessionImpl::IsAlias(const std::string& name) { return core_.FindAlias(name).has_value(); }

void SessionImpl::AddStandardAlias(const std::string& name, const std::string& path, const std::string& default_driver) {
  // The default driver is only checked, in any case of letters, and not passed on: the alias is
  // added as STANDARD with the path as its PATH parameter.
  if (AsciiUpperCase(default_driver) != "PARADOX") {
    throw EDatabaseError("Pilote par défaut non pris en charge pour l'alias '" + name + "' : '" + default_driver + "'");
  }
  core_.AddAlias(name, "STANDARD", {"PATH=" + path});
}

void SessionImpl::AddAlias(const std::string& name, const std::string& driver, const std::vector<std::string>& lines) {
  core_.AddAlias(name, driver, lines);
}

std::string SessionImpl::PrivateDir() {
  core_.EnsureStarted();
  return core_.private_dir;
}

// The setters call this before they assign, so a refused folder leaves the previous one in place.
// An empty name is refused without asking the file system.
void SessionImpl::RequireFolder(const std::string& folder, const char* what) {
  core_.EnsureStarted();
  if (folder.empty() || !core_.Files().FolderExists(folder)) {
    throw EDatabaseError(std::string(what) + " : le dossier '" + folder + "' n'existe pas");
  }
}

void SessionImpl::SetPrivateDir(const std::string& folder) {
  RequireFolder(folder, "Dossier privé du moteur");
  core_.private_dir = folder;
}

void SessionImpl::SetNetFileDir(const std::string& folder) {
  RequireFolder(folder, "Dossier réseau du moteur");
  core_.net_dir = folder;
}

}  // namespace classement::db
