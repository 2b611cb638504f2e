// The start of the program, end to end: the headless binary on a sample practice in a fresh
// prefix, from finding the installation to the summary (or to the refusal), one scenario a row.
// Each row states the transcript it expects, the step reached and what the registry holds after.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "tests/support/JsonLines.h"
#include "tests/support/Process.h"
#include "tools/sample-practice/Practice.h"

namespace classement {
namespace {

namespace fs = std::filesystem;
using practice::PracticeOptions;

// The leading backslash is part of the path given to OpenKey. SetKey and Key share this constant,
// so the key a scenario prepares is the one checked at the end.
const char* const kKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vantrope.exe";

// Owns one temporary prefix, from its creation to its removal. The program under test receives the
// same folder through CLASSEMENT_PREFIX, so what is written here before the run is what it finds.
// The test makes one Machine per row, so rows share no state.
class Machine {
 public:
  Machine() {
    // mkdtemp replaces the six X in place, hence the writable pattern.data() on a named string.
    std::string pattern = (fs::temp_directory_path() / "classement-e2e-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directories(root_ + "/drive_c");
    files_ = NewFileSystem(root_);
    registry_ = NewRegistry(root_);
  }
  ~Machine() {
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const std::string& root() const { return root_; }
  FileSystem& files() { return *files_; }
  Registry& registry() { return *registry_; }
  // The letter is given in lower case: 'd' makes drive_d, the D: drive of the prefix. A scenario
  // that uses a drive other than C: calls this before anything is written there.
  void MakeDrive(char letter) { fs::create_directories(root_ + "/drive_" + letter); }

  // Creates the key if it is absent and writes only "Path"; the key's default value is left alone.
  void SetKey(const std::string& path_value) {
    auto key = registry_->OpenKey(kKey, true);
    key->WriteString("Path", path_value);
  }
  // Opens a new registry object on the prefix, because registry_ dates from before the program ran
  // in its own process. The key is opened without creating it, so an absent key gives nullopt. The
  // pair holds the default value first, then "Path", the order Scenario::key uses.
  std::optional<std::pair<std::string, std::string>> Key() {
    auto fresh = NewRegistry(root_);
    auto key = fresh->OpenKey(kKey, false);
    if (!key) return std::nullopt;
    return std::make_pair(key->ReadString(""), key->ReadString("Path"));
  }

 private:
  std::string root_;
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<Registry> registry_;
};

// One row of the table. Both functions may be left empty, and the test checks them before calling.
// The language comes last so that a row can omit it and keep "C".
struct Scenario {
  const char* name;
  // Runs before the practice is built, on top of the test's own 20 letters and 4 patients.
  std::function<void(PracticeOptions&)> options;
  std::function<void(Machine&)> after;  // changes made once the practice is laid out
  // Sent to the program's standard input, one answer a line, in this order.
  std::vector<std::string> answers;
  // The transcript in short: "message/<kind>: <text>" (a text ending in "*" matches a prefix),
  // "open-dialog: <file> | <filter> | <folder>", "beep", "idle <step> <LSource> | <Label8>",
  // "exit <code>".
  std::vector<std::string> transcript;
  // What the App Paths key holds afterwards: nullopt when it must not exist.
  std::optional<std::pair<std::string, std::string>> key;
  const char* language = "C";
};

// Turns one event of the program into the short form the rows use. An event without a case of its
// own, such as "beep", gives just its name.
std::string Short(const testing::JsonObject& e) {
  const std::string& event = e.at("event");
  // A missing field shows as "?", so the row fails with a readable transcript; at() alone would
  // throw.
  auto get = [&](const char* name) { return e.count(name) ? e.at(name) : std::string("?"); };
  if (event == "message") return "message/" + get("kind") + ": " + get("text");
  if (event == "open-dialog") {
    return "open-dialog: " + get("fileName") + " | " + get("filter") + " | " + get("initialDir");
  }
  if (event == "idle") return "idle " + get("step") + " " + get("LSource") + " | " + get("Label8");
  if (event == "exit") return "exit " + get("code");
  return event;
}

// With "message/plain: Erreur : *", the actual line need only begin with "message/plain: Erreur :
// ". The empty check comes first because back() on an empty string is undefined.
bool Matches(const std::string& expected, const std::string& actual) {
  if (!expected.empty() && expected.back() == '*') {
    return actual.rfind(expected.substr(0, expected.size() - 1), 0) == 0;
  }
  return expected == actual;
}

const std::string kBase = "C:\\Quorvane\\Base\\";
// The version is stored as a hundred times the number shown: 1000 is expected as "Version : 10".
// The strings here build on one another and on kBase, so their order of definition matters.
const std::string kSummary = "idle 2 " + kBase + " | Version : 4.3";
const std::string kNoFolder = "Sélectionner la base";
const std::string kProgramDialog = "open-dialog: Vantrope.exe | Programme Quorvane|Vantrope.exe | C:\\";
const std::string kPleaseLocate =
    "message/warning: Veuillez indiquer le répertoire d'installation de Quorvane SQL.";
// The key's default value is the program's full path, while its "Path" value is the folder with a
// final backslash.
const std::string kDefaultKey = "C:\\Quorvane\\Vantrope.exe";
const std::string kTooOld =
    "message/error: La base de données est dans une version inférieure à 4.30. Veuillez mettre à "
    "jour cette base et relancer ce programme.";

const Scenario kScenarios[] = {
    {"KeyPresentAndRight", {}, {}, {}, {kSummary, "exit 0"},
     std::make_pair(kDefaultKey, "C:\\Quorvane\\")},
    {"FrenchDecimalSeparator", {}, {}, {}, {"idle 2 " + kBase + " | Version : 4,3", "exit 0"},
     std::make_pair(kDefaultKey, "C:\\Quorvane\\"), "fr_FR.UTF-8"},
    {"KeyPresentProgramMissing", {},
     [](Machine& m) {
       // The drive exists but holds no program, so the key points to a folder where nothing is
       // found.
       m.MakeDrive('d');
       // Written without a final backslash, yet the expected message shows "D:\Q\": the row also
       // checks that the separator is added.
       m.SetKey("D:\\Q");
     },
     {"open C:\\Quorvane\\Vantrope.exe"},
     {"message/error: L'emplacement de Quorvane SQL a été modifié depuis son installation.\rSelon "
      "la base de registre de votre poste, le programme devrait se trouver dans : \rD:\\Q\\\r\r"
      "Veuillez modifier la configuration.",
      kProgramDialog, kSummary, "exit 0"},
     std::make_pair(kDefaultKey, "C:\\Quorvane\\")},
    {"KeyAbsentDefaultFolderConfirmed", [](PracticeOptions& o) { o.register_app_path = false; }, {},
     {"yes"},
     {"message/confirmation: \"Vantrope.exe\" a été trouvé dans le dossier \"C:\\Quorvane\".\r"
      "Quorvane SQL est-il installé à cet endroit (répertoire d'installation par défaut du "
      "programme) ?",
      kSummary, "exit 0"},
     std::make_pair(kDefaultKey, "C:\\Quorvane\\")},
    {"KeyAbsentDefaultFolderDenied", [](PracticeOptions& o) { o.register_app_path = false; }, {},
     {"no", "open C:\\Quorvane\\Vantrope.exe"},
     {"message/confirmation: *", kPleaseLocate, kProgramDialog, kSummary, "exit 0"},
     std::make_pair(kDefaultKey, "C:\\Quorvane\\")},
    {"NoKeyNoDefaultOtherFileChosenAfterCancel",
     [](PracticeOptions& o) {
       // With neither key nor program in the default folder, no confirmation is expected: the
       // request to locate the program comes at once. Cancelling brings the same dialog again. The
       // file then chosen is other.exe, but the key must name Vantrope.exe in that file's folder.
       o.register_app_path = false;
       o.program_file = false;
       o.install_folder = "E:\\Apps\\";
     },
     nullptr, {"cancel", "open E:\\Apps\\other.exe"},
     {kPleaseLocate, kProgramDialog, kProgramDialog, kSummary, "exit 0"},
     std::make_pair("E:\\Apps\\Vantrope.exe", "E:\\Apps\\")},
    {"SettingsWithoutTrailingBackslash", {},
     [](Machine& m) {
       // Replaces the settings file with one whose Server lacks the final backslash; the summary
       // must still show the folder with it.
       practice::WriteFile(m.files(), "C:\\Quorvane\\Vantrope.ini",
                           "[Database]\r\nServer=C:\\Quorvane\\Base\r\n");
     },
     {}, {kSummary, "exit 0"}, std::make_pair(kDefaultKey, "C:\\Quorvane\\")},
    {"SettingsNameAFolderWithoutVersionFile", [](PracticeOptions& o) { o.version_file = false; },
     {}, {"cancel"},
     {"open-dialog: Vantrope.ver | Base Quorvane|vantrope.ver | C:\\Quorvane\\Base",
      "idle 1 " + kNoFolder + " | null", "exit 0"},
     std::make_pair(kDefaultKey, "C:\\Quorvane\\")},
    {"Version429IsRefused", [](PracticeOptions& o) { o.version = 429; }, {}, {},
     {kTooOld, "exit 0"}, std::make_pair(kDefaultKey, "C:\\Quorvane\\")},
    {"Version1000Passes", [](PracticeOptions& o) { o.version = 1000; }, {}, {},
     {"idle 2 " + kBase + " | Version : 10", "exit 0"},
     std::make_pair(kDefaultKey, "C:\\Quorvane\\")},
    {"NoDatabaseRowReadsAsZero", [](PracticeOptions& o) { o.version = std::nullopt; }, {}, {},
     {kTooOld, "exit 0"}, std::make_pair(kDefaultKey, "C:\\Quorvane\\")},
    {"FailedConnectionThenBrowseAgain",
     [](PracticeOptions& o) { o.version_file_text = "[DBKERNEL]\r\nAlias=Inconnu\r\n"; }, {},
     {"click SbRechercherSource", "cancel"},
     {"beep", "message/plain: Erreur : *", "idle 1 " + kNoFolder + " | null",
      "open-dialog: Vantrope.ver | Base Quorvane|vantrope.ver | C:\\Quorvane",
      "idle 1 " + kNoFolder + " | null", "exit 0"},
     std::make_pair(kDefaultKey, "C:\\Quorvane\\")},
    {"FailedVersionQuery", {},
     [](Machine& m) { m.files().DeleteFile("C:\\Quorvane\\Base\\VERSION.DB").ok(); }, {},
     {"message/plain: Erreur : *", "idle 1 " + kNoFolder + " | null", "exit 0"},
     std::make_pair(kDefaultKey, "C:\\Quorvane\\")},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Scenario's namespace. A
// failing row is then printed by its name.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class DiscoveryEndToEnd : public ::testing::TestWithParam<Scenario> {};

TEST_P(DiscoveryEndToEnd, TranscriptStepAndRegistry) {
  const Scenario& s = GetParam();
  Machine machine;
  PracticeOptions options;
  options.letters = 20;
  options.patients = 4;
  if (s.options) s.options(options);
  // The drive has to be there before BuildPractice lays out the installation on it.
  if (options.install_folder.starts_with("E:")) machine.MakeDrive('e');
  const auto letters = practice::BuildPractice(machine.files(), machine.registry(), options);
  if (options.install_folder.starts_with("E:")) {
    practice::WriteFile(machine.files(), "E:\\Apps\\other.exe", "MZ");
  }
  if (s.after) s.after(machine);
  // Counted after the row's own changes, so that any difference later comes from the program's
  // run.
  const auto before = practice::CheckLetters(machine.files(), options.database_folder, letters);

  std::string answers;
  for (const auto& a : s.answers) answers += a + "\n";
  // LC_ALL and LC_NUMERIC would take precedence over LANG. Empty values count as unset, so the
  // row's language alone decides the decimal separator: "4.3" in C, "4,3" in fr_FR.
  const auto result = testing::RunProcess(
      CLASSEMENT_PROGRAM, {"--headless"},
      {{"CLASSEMENT_PREFIX", machine.root()}, {"LANG", s.language}, {"LC_ALL", ""},
       {"LC_NUMERIC", ""}, {"CLASSEMENT_ENGINE_CONFIG", ""}, {"QT_QPA_PLATFORM", "offscreen"}},
      answers, std::chrono::seconds(60));
  // Stops the test here, since a run cut short has only part of its transcript to compare.
  ASSERT_FALSE(result.timed_out) << result.out;

  std::vector<std::string> actual;
  for (const auto& event : testing::ParseJsonLines(result.out)) actual.push_back(Short(event));
  // The sizes are compared first, which keeps the index valid in both lists and makes a missing or
  // extra event a failure.
  bool same = actual.size() == s.transcript.size();
  for (std::size_t i = 0; same && i < actual.size(); ++i) same = Matches(s.transcript[i], actual[i]);
  std::string shown;
  for (const auto& line : actual) shown += "  " + line + "\n";
  EXPECT_TRUE(same) << "transcript:\n" << shown << "stderr:\n" << result.err;
  // A refusal for an old version also ends with code 0, so this holds for each row.
  EXPECT_EQ(result.exit_code, 0) << result.err;

  EXPECT_EQ(machine.Key(), s.key);
  // Starting up never moves a letter.
  const auto after = practice::CheckLetters(machine.files(), options.database_folder, letters);
  EXPECT_EQ(after.in_place, before.in_place);
  EXPECT_EQ(after.still_waiting, before.still_waiting);
  // Without a letter still waiting, the two equalities above could hold as 0 == 0 and prove
  // nothing.
  EXPECT_GT(after.still_waiting, 0);
}

// The row's name becomes the end of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, DiscoveryEndToEnd, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace classement
