/*
 * Takes the folder's lock, points the window's own Db1 at the folder through an alias, reads the
 * version with Query1 and moves the wizard on. The order matters: the query needs the open
 * connection. An exception on the way leaves the step unchanged, since Advance comes last.
 */
#include "app/DirectDatabase.h"

#include "app/Wizard.h"
#include "discovery/RunLock.h"
#include "platform/WindowsPath.h"

namespace classement {

void OpenDatabaseDirectly(Wizard& main, const std::string& folder) {
  const std::string database_folder = WithTrailingBackslash(folder);
  main.SetSourceCaption(database_folder);
  const Services& services = main.GetServices();
  // A folder that does not exist has nothing to lock: the engine's connect reports it below.
  if (services.run_lock != nullptr &&
      !LockDatabaseFolder(*services.run_lock, services.dialogs, database_folder) &&
      services.run_lock->Refused()) {
    // Only a refused lock stops here; any other failure to lock goes on to the connect.
    main.Terminate();
    return;
  }
  db::Session& session = services.engine.DefaultSession();
  if (!session.IsAlias(kDirectAlias)) session.AddStandardAlias(kDirectAlias, "", "Paradox");

  db::Database& db1 = main.Db1();
  db1.SetConnected(false);
  db1.ClearParams();
  db1.AddParam("PATH=" + database_folder);
  db1.SetAliasName("");
  db1.SetDatabaseName(kDirectAlias);
  db1.SetConnected(true);

  db::Query& query = main.Query1();
  query.SetDatabaseName(kDirectAlias);
  query.Close();
  query.ClearSql();
  query.AddSql("SELECT VERSION FROM VERSION WHERE MODULE = \"DATABASE\"");
  query.Open();
  const std::int32_t version = query.FieldAsInteger("VERSION");
  query.Close();
  query.ClearSql();
  // The table holds hundredths: 250 is formatted from 2.5. The summary reads this text, so it is
  // set before Advance.
  main.SetDatabaseVersionText(services.numbers.Format(version / 100.0));
  main.Advance();
}

}  // namespace classement
