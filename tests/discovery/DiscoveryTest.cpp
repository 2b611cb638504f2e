// Wizard step 1 on a small machine in memory: where the installation is found, what is asked and
// shown, what the registry and the engine session are given, and how the database folder's
// version decides between the summary and the end of the program.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "connection/ConnectionProfile.h"
#include "discovery/Discovery.h"
#include "tests/app/ScriptedDialogs.h"
#include "tests/discovery/SmallMachine.h"

namespace classement::testing {
namespace {

constexpr const char* kProgramFolder = "C:\\Program Files\\Classement\\";
// Upper case without a leading backslash is the spelling SmallRegistry gives a key it creates. The
// tests look the key up in the map and in the log by exact text, so another spelling would not
// match.
constexpr const char* kAppPath = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\APP PATHS\\VANTROPE.EXE";
// Three parts as DialogsOpened joins them: file name, filter, first folder. The filter has a bar
// of its own, without spaces: "Programme Quorvane|Vantrope.exe".
constexpr const char* kProgramDialog = "Vantrope.exe | Programme Quorvane|Vantrope.exe | C:\\";
constexpr const char* kDatabaseDialog = "Vantrope.ver | Base Quorvane|vantrope.ver | C:\\Quorvane\\Base";

// Builds the real profile and selection over fakes that share one machine. A test fills m, window
// and dialogs, calls discovery, then reads what was shown and the log, whose order is the order of
// the calls.
class DiscoveryTest : public ::testing::Test {
 protected:
  DiscoveryTest() {
    // Starts away from C:\Quorvane\, so the private folder has to be moved and the log gets a
    // PrivateDir line.
    m.private_dir = kProgramFolder;
    profile = std::make_unique<ConnectionProfile>(
        ProfileEnvironment{files, settings, session, configuration, kProgramFolder, "kordal"});
    // The decimal comma given here is why versions are expected as "4,3" and not "4.3".
    discovery = std::make_unique<Discovery>(DiscoveryComponents{
        window, dialogs, files, settings, registry, session, db1, query1, *profile, NumberFormat(',')});
  }

  // A database folder whose version file names an alias: the profile only names the database, so
  // that what the log shows is the selection's own work.
  void DatabaseAt(const std::string& folder) {
    // The file list and the settings map spell the name differently; both are compared through
    // Key, which ignores ASCII letter case. The folder must end with a backslash because the name
    // is appended directly.
    m.files.insert(folder + "Vantrope.ver");
    m.settings[folder + "VANTROPE.VER"] = {{"DBKERNEL/DBType", "0"}, {"DBKERNEL/Alias", "Quorvane_Test"}};
  }

  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    for (const ShownBox& box : dialogs.shown) boxes.push_back(box.kind + ": " + box.text);
    return boxes;
  }
  std::vector<std::string> DialogsOpened() const {
    std::vector<std::string> opened;
    for (const OpenDialogSettings& d : dialogs.open_dialogs) {
      opened.push_back(d.file_name + " | " + d.filter + " | " + d.initial_dir);
    }
    return opened;
  }

  // Declared before the fakes, which are built on it, and so destroyed after them. The profile and
  // the selection come last because they use the fakes and must go first.
  SmallMachine m;
  SmallFiles files{m};
  SmallSettings settings{m};
  SmallRegistry registry{m};
  SmallSession session{m};
  SmallDatabase db1{m};
  SmallQuery query1{m};
  SmallConfiguration configuration;
  SmallWindow window{m};
  ScriptedDialogs dialogs;
  std::unique_ptr<ConnectionProfile> profile;
  std::unique_ptr<Discovery> discovery;
};

// Finding the installation. Each case ends at the database folder's dialog, cancelled (no settings
// file names a database), unless the installation stays unknown.
struct LocateCase {
  const char* name;
  std::optional<std::string> key_path;  // the App Paths key's "Path"; nullopt: no key
  std::set<std::string> files;
  std::deque<bool> confirmations;
  std::deque<std::optional<std::string>> program_answers;
  std::vector<std::string> boxes;
  std::vector<std::string> dialogs;
  // Ends with a backslash; empty when the installation stays unknown, and then no settings file
  // may be read.
  std::string install_folder;
  std::map<std::string, std::string> key_after;  // the key's values afterwards
  // The complete log, so an extra or misplaced call fails the case.
  std::vector<std::string> log;
};

void PrintTo(const LocateCase& c, std::ostream* os) { *os << c.name; }

class LocateTest : public DiscoveryTest, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(LocateTest, FindsTheInstallation) {
  const LocateCase& c = GetParam();
  // An absent key and a key with an empty "Path" are different cases, so nothing is stored for
  // nullopt.
  if (c.key_path) m.registry[kAppPath] = {{"Path", *c.key_path}};
  m.files = c.files;
  dialogs.confirmations = c.confirmations;
  dialogs.open_answers = c.program_answers;
  dialogs.open_answers.push_back(std::nullopt);  // the database folder's dialog: cancelled

  discovery->LocateHostInstallation();

  EXPECT_EQ(Boxes(), c.boxes);
  EXPECT_EQ(DialogsOpened(), c.dialogs);
  // The folder found is the one whose product settings file is read next.
  const std::string first_read = m.settings_read.empty() ? std::string() : m.settings_read.front();
  EXPECT_EQ(first_read, c.install_folder.empty() ? std::string() : c.install_folder + "Vantrope.ini");
  using Values = std::map<std::string, std::string>;
  const auto key = m.registry.find(kAppPath);
  EXPECT_EQ(key == m.registry.end() ? Values() : key->second, c.key_after);
  EXPECT_EQ(m.log, c.log);
  if (!c.install_folder.empty()) {
    EXPECT_EQ(window.caption, "Sélectionner la base");
  }
}

// The registry's folder is shown with its final backslash added: the key holds D:\Q and the box
// says D:\Q\.
const std::string kMoved =
    "error: L'emplacement de Quorvane SQL a été modifié depuis son installation.\rSelon la base de registre de votre "
    "poste, le programme devrait se trouver dans : \rD:\\Q\\\r\rVeuillez modifier la configuration.";
const std::string kFoundDefault =
    "confirmation: \"Vantrope.exe\" a été trouvé dans le dossier \"C:\\Quorvane\".\rQuorvane SQL est-il installé à "
    "cet endroit (répertoire d'installation par défaut du programme) ?";
const std::string kLocate = "warning: Veuillez indiquer le répertoire d'installation de Quorvane SQL.";

INSTANTIATE_TEST_SUITE_P(
    Cases, LocateTest,
    ::testing::Values(
        LocateCase{"KeyNamesTheInstallation", "D:\\Q", {"D:\\Q\\Vantrope.exe"}, {}, {}, {}, {kDatabaseDialog},
                   "D:\\Q\\", {{"Path", "D:\\Q"}}, {"NetFileDir C:\\", "PrivateDir D:\\Q\\"}},
        LocateCase{"KeyNamesAFolderWithoutTheProgram", "D:\\Q", {}, {}, {"E:\\Apps\\other.exe"}, {kMoved},
                   {kProgramDialog, kDatabaseDialog}, "E:\\Apps\\",
                   {{"", "E:\\Apps\\Vantrope.exe"}, {"Path", "E:\\Apps\\"}},
                   {"registry (default)=E:\\Apps\\Vantrope.exe", "registry Path=E:\\Apps\\", "NetFileDir C:\\",
                    "PrivateDir E:\\Apps\\"}},
        LocateCase{"DefaultFolderConfirmed", std::nullopt, {"C:\\Quorvane\\Vantrope.exe"}, {true}, {}, {kFoundDefault},
                   {kDatabaseDialog}, "C:\\Quorvane\\",
                   {{"", "C:\\Quorvane\\Vantrope.exe"}, {"Path", "C:\\Quorvane\\"}},
                   {"registry create " + std::string(kAppPath), "registry (default)=C:\\Quorvane\\Vantrope.exe",
                    "registry Path=C:\\Quorvane\\", "NetFileDir C:\\", "PrivateDir C:\\Quorvane\\"}},
        LocateCase{"DefaultFolderRefused", std::nullopt, {"C:\\Quorvane\\Vantrope.exe"}, {false}, {"C:\\Q2\\Vantrope.exe"},
                   {kFoundDefault, kLocate}, {kProgramDialog, kDatabaseDialog}, "C:\\Q2\\",
                   {{"", "C:\\Q2\\Vantrope.exe"}, {"Path", "C:\\Q2\\"}},
                   {"registry create " + std::string(kAppPath), "registry (default)=C:\\Q2\\Vantrope.exe",
                    "registry Path=C:\\Q2\\", "NetFileDir C:\\", "PrivateDir C:\\Q2\\"}},
        // Cancelling the program's dialog only brings it back.
        LocateCase{"NothingFoundAndTheDialogCancelledOnce", std::nullopt, {}, {}, {std::nullopt, "F:\\P\\Vantrope.exe"},
                   {kLocate}, {kProgramDialog, kProgramDialog, kDatabaseDialog}, "F:\\P\\",
                   {{"", "F:\\P\\Vantrope.exe"}, {"Path", "F:\\P\\"}},
                   {"registry create " + std::string(kAppPath), "registry (default)=F:\\P\\Vantrope.exe",
                    "registry Path=F:\\P\\", "NetFileDir C:\\", "PrivateDir F:\\P\\"}},
        // An empty "Path" with the program in the working folder: nothing is said and step 1 stops.
        LocateCase{"EmptyPathAndTheProgramInTheWorkingFolder", "", {"Vantrope.exe"}, {}, {}, {}, {}, "",
                   {{"Path", ""}}, {}}),
    [](const ::testing::TestParamInfo<LocateCase>& row) { return std::string(row.param.name); });

// The engine session's private folder is pointed at the installation unless it is already there,
// letter case and the final backslash aside.
struct PrivateDirCase {
  const char* name;
  std::string private_dir;
  bool set;
};

void PrintTo(const PrivateDirCase& c, std::ostream* os) { *os << c.name; }

class PrivateDirTest : public DiscoveryTest, public ::testing::WithParamInterface<PrivateDirCase> {};

TEST_P(PrivateDirTest, IsSetOnlyWhenItDiffers) {
  m.registry[kAppPath] = {{"Path", "C:\\Quorvane\\"}};
  m.files = {"C:\\Quorvane\\Vantrope.exe"};
  m.private_dir = GetParam().private_dir;

  discovery->LocateHostInstallation();

  // NetFileDir is expected in each case, so a missing PrivateDir line means that this step alone
  // was skipped.
  std::vector<std::string> expected = {"NetFileDir C:\\"};
  if (GetParam().set) expected.push_back("PrivateDir C:\\Quorvane\\");
  EXPECT_EQ(m.log, expected);
  // When nothing is set the old spelling stays, for example c:\QUORVANE\, and is not normalised to
  // the installation's.
  EXPECT_EQ(m.private_dir, GetParam().set ? "C:\\Quorvane\\" : GetParam().private_dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrivateDirTest,
                         ::testing::Values(PrivateDirCase{"Same", "C:\\Quorvane\\", false},
                                           PrivateDirCase{"OtherLetterCase", "c:\\QUORVANE\\", false},
                                           PrivateDirCase{"WithoutTheFinalBackslash", "C:\\Quorvane", false},
                                           PrivateDirCase{"ProgramFolder", kProgramFolder, true},
                                           PrivateDirCase{"Empty", "", true},
                                           PrivateDirCase{"ParentFolder", "C:\\", true}),
                         [](const ::testing::TestParamInfo<PrivateDirCase>& row) { return std::string(row.param.name); });

// The settings file's database folder is selected when it holds the version file, and the
// selection then connects without a dialog.
TEST_F(DiscoveryTest, TheSettingsFilesFolderIsOpenedWithoutADialog) {
  m.registry[kAppPath] = {{"Path", "C:\\Quorvane\\"}};
  m.files = {"C:\\Quorvane\\Vantrope.exe"};
  // The value has no final backslash, yet the version file is found and the caption reads
  // D:\Data\, so one is added on the way.
  m.settings["C:\\Quorvane\\Vantrope.ini"] = {{"Database/Server", "D:\\Data"}};
  DatabaseAt("D:\\Data\\");

  discovery->LocateHostInstallation();

  EXPECT_TRUE(dialogs.open_dialogs.empty());
  EXPECT_EQ(window.caption, "D:\\Data\\");
  // The machine keeps its initial version here; 4,3 is the text that 430 gives.
  EXPECT_EQ(window.version_text, "4,3");
  EXPECT_EQ(m.log.back(), "advance");
}

// The selection over a folder: its version decides.
struct SelectionCase {
  const char* name;
  // The number the version query gives, in hundredths; nullopt is a table without the row.
  std::optional<int> version;
  std::string connect_error, query_error;
  std::string caption;      // afterwards
  std::string version_text;
  std::vector<std::string> boxes;
  int beeps;
  // Shows how far the selection got: C:\Quorvane\Base once connected, C:\Quorvane when the
  // connection failed.
  std::string initial_dir;  // the dialog's, afterwards
  std::string last;         // the last line of the log
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class SelectionTest : public DiscoveryTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, ChecksTheVersion) {
  const SelectionCase& c = GetParam();
  DatabaseAt("D:\\Data\\");
  // The caption carries the folder into the selection: with one there, the click goes to work on
  // it without opening a dialog.
  window.caption = "D:\\Data\\";
  m.version = c.version;
  m.connect_error = c.connect_error;
  m.query_error = c.query_error;

  discovery->SbRechercherSourceClick();

  EXPECT_TRUE(dialogs.open_dialogs.empty());
  EXPECT_EQ(window.caption, c.caption);
  EXPECT_EQ(window.version_text, c.version_text);
  EXPECT_EQ(Boxes(), c.boxes);
  EXPECT_EQ(dialogs.beeps, c.beeps);
  EXPECT_EQ(window.dialog.initial_dir, c.initial_dir);
  ASSERT_FALSE(m.log.empty());
  EXPECT_EQ(m.log.back(), c.last);
  // The status text has to be empty at the end, after a failure as after a success.
  EXPECT_EQ(window.status, "");
}

const std::string kTooOld =
    "error: La base de données est dans une version inférieure à 4.30. Veuillez mettre à jour cette base et relancer "
    "ce programme.";
const std::string kQuery = "query SELECT VERSION FROM VERSION WHERE MODULE = \"DATABASE\"";

// 430 is the lowest version accepted: it is shown as 4,3 and goes on, while 429 is shown as 4,29
// and ends the program. Without a row AsInteger gives 0, which is below 430 too. A failed
// connection beeps and throws before "connect" is logged, so NetFileDir stays last; a failed query
// does not beep and leaves "connect" last, as the fake throws before logging the query.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionTest,
    ::testing::Values(
        SelectionCase{"Version430", 430, "", "", "D:\\Data\\", "4,3", {}, 0, "C:\\Quorvane\\Base", "advance"},
        SelectionCase{"Version1000", 1000, "", "", "D:\\Data\\", "10", {}, 0, "C:\\Quorvane\\Base", "advance"},
        SelectionCase{"Version429", 429, "", "", "Sélectionner la base", "4,29", {kTooOld}, 0, "C:\\Quorvane\\Base",
                      "terminate"},
        SelectionCase{"NoVersionRow", std::nullopt, "", "", "Sélectionner la base", "0", {kTooOld}, 0,
                      "C:\\Quorvane\\Base", "terminate"},
        SelectionCase{"ConnectFails", 430, "Serveur absent", "", "Sélectionner la base", "",
                      {"plain: Erreur : Serveur absent"}, 1, "C:\\Quorvane", "NetFileDir C:\\"},
        SelectionCase{"QueryFails", 430, "", "Table VERSION introuvable", "Sélectionner la base", "",
                      {"plain: Erreur : Table VERSION introuvable"}, 0, "C:\\Quorvane\\Base",
                      "connect Quorvane_Test"}),
    [](const ::testing::TestParamInfo<SelectionCase>& row) { return std::string(row.param.name); });

// No version file and no settings exist for this folder, so no database name is found. Caption and
// dialog folder end as after a failed connection, but without a message box.
TEST_F(DiscoveryTest, AFolderThatNamesNoDatabaseFailsSilently) {
  window.caption = "D:\\Empty\\";

  discovery->SbRechercherSourceClick();

  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(window.caption, "Sélectionner la base");
  EXPECT_EQ(window.dialog.initial_dir, "C:\\Quorvane");
  EXPECT_FALSE(db1.Connected());
}

}  // namespace
}  // namespace classement::testing
