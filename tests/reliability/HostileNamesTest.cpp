// Database content that tries to lead out of the letters folder: the real program, headless, on a
// LETTERS table whose Patients_ID is text holding separators, "..", drives, device names, names of
// dots and blanks, control characters and very long names. Files planted around the letters
// folder must come out untouched, nothing may appear outside it, and the one ordinary row must
// still be handled.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "engine/paradox/testing/ProductTables.h"
#include "engine/paradox/testing/TableWriter.h"
#include "tests/reliability/Scratch.h"
#include "tests/support/JsonLines.h"
#include "tests/support/Process.h"

namespace classement::reliability {
namespace {

namespace fs = std::filesystem;
namespace px = paradox;

using Snapshot = std::map<std::string, std::string>;  // relative path -> bytes ("/" for a folder)

Snapshot Take(const fs::path& root) {
  Snapshot snapshot;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), root).generic_string();
    if (it->is_directory()) {
      snapshot[relative] = "/";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      snapshot[relative] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return snapshot;
}

struct Row {
  std::string patient;
  std::string file_name;
};

TEST(HostileNames, NoFileOperationOutsideThePatientFolder) {
  ScratchFolder scratch("hostile");
  const fs::path prefix = scratch.path();
  const fs::path base = prefix / "drive_c" / "Quorvane" / "Base";
  const fs::path letters = base / "Letters";
  fs::create_directories(letters);
  fs::create_directories(prefix / "drive_c" / "Windows");
  fs::create_directories(prefix / "drive_d");
  fs::create_directories(prefix / "unc" / "srv" / "share");
  px::WriteVersionTable(base.string(), {{"DATABASE", 430}});

  const std::string long_name(255, 'x');
  const std::vector<Row> rows = {
      {"..", "a1.doc"},             // the patient folder would be the database folder
      {"12", "..\\..\\secret.doc"},  // a stored name that climbs out
      {"12", "..\\LETTERS.DB"},
      {"12", "../LETTERS.DB"},
      {"C:", "a2.doc"},
      {"C:\\Windows", "a3.doc"},
      {"D:", "a3.doc"},
      {"\\\\srv\\share", "a4.doc"},
      {"12\\..\\..", "a5.doc"},
      {"12/../..", "a5.doc"},
      {"\\Windows", "a6.doc"},
      {"CON", "a6.doc"},
      {"nul.txt", "a6.doc"},
      {"COM1", "a6.doc"},
      {"...", "a7.doc"},
      {"  ", "a7.doc"},
      {". .", "a7.doc"},
      {"", "a8.doc"},
      {"a\x01" "b", "a8.doc"},
      {"a\tb", "a8.doc"},
      {"12", "CON"},
      {"12", "aux.doc"},
      {"12", "C:\\Windows\\win.ini"},
      {"12", "\\Windows\\win.ini"},
      {"12", "D:win.ini"},
      {"12", "."},
      {"12", ".."},
      {"12", ". ."},
      {"12", ""},
      {"12", "a\x02.doc"},
      {long_name, long_name},
      {"12", "ok.doc"},  // the one ordinary row
  };
  // The table: Patients_ID as text, so that it can hold all of the above.
  {
    auto columns = px::LettersColumns();
    columns[px::kPatientsIdColumn] = {"Patients_ID", px::FieldType::kAlpha, 255};
    auto table = px::TableWriter::Create((base / "LETTERS.DB").string(), columns);
    for (const Row& row : rows) {
      std::vector<px::Cell> cells(columns.size());
      cells[px::kPatientsIdColumn] = row.patient;
      cells[px::kFileNameColumn] = row.file_name;
      table->AddRow(cells);
    }
    table->Finish();
  }
  // Letters the hostile rows name, in the letters folder, and files they aim at outside it.
  for (const char* name : {"a1.doc", "a2.doc", "a3.doc", "a4.doc", "a5.doc", "a6.doc", "a7.doc", "a8.doc",
                           "CON", "aux.doc", "ok.doc", "secret.doc", "win.ini", "HED", "H"}) {
    std::ofstream(letters / name) << "letter " << name;
  }
  std::ofstream(letters / long_name) << "long";
  std::ofstream(base / "a1.doc") << "outside a1";
  std::ofstream(base / "secret.doc") << "secret";
  std::ofstream(prefix / "drive_c" / "Quorvane" / "secret.doc") << "secret above";
  std::ofstream(prefix / "drive_c" / "Windows" / "win.ini") << "[windows]";
  std::ofstream(prefix / "drive_c" / "a2.doc") << "root of C";
  std::ofstream(prefix / "drive_d" / "win.ini") << "D";
  std::ofstream(prefix / "unc" / "srv" / "share" / "a4.doc") << "share";
  const Snapshot before = Take(prefix);

  const auto result = testing::RunProcess(
      CLASSEMENT_PROGRAM, {"--headless", "--database", "C:\\Quorvane\\Base"},
      {{"CLASSEMENT_PREFIX", prefix.string()}, {"CLASSEMENT_ENGINE_CONFIG", ""}, {"QT_QPA_PLATFORM", "offscreen"},
       {"LC_ALL", "C"}},
      "click BtExecuter\n", std::chrono::seconds(60));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  bool done = false;
  std::string report;   // the run's report, relative to the prefix
  std::string journal;  // the run's journal, likewise
  for (const auto& event : testing::ParseJsonLines(result.out)) {
    if (event.count("event") && event.at("event") == "report") {
      report = fs::relative(fs::path(event.at("path")), prefix).generic_string();
    }
    if (event.count("event") && event.at("event") == "journal") {
      journal = fs::relative(fs::path(event.at("path")), prefix).generic_string();
    }
    if (event.count("text") && event.at("text") ==
                                   "La modification des courriers est terminée. Le programme va être fermé.") {
      done = true;
    }
  }
  EXPECT_TRUE(done) << result.out;

  const Snapshot after = Take(prefix);
  // Everything that was there is there with its bytes, except the ordinary row's letter, which
  // moved into its patient folder.
  for (const auto& [path, bytes] : before) {
    if (path == "drive_c/Quorvane/Base/Letters/ok.doc") continue;
    const auto it = after.find(path);
    ASSERT_NE(it, after.end()) << path << " a disparu";
    EXPECT_EQ(it->second, bytes) << path << " a changé";
  }
  EXPECT_FALSE(after.contains("drive_c/Quorvane/Base/Letters/ok.doc"));
  EXPECT_EQ(after.count("drive_c/Quorvane/Base/Letters/12/ok.doc"), 1u);
  // The report tells every row, and only the ordinary one as moved.
  ASSERT_TRUE(report.starts_with("Rapports/")) << result.out;
  ASSERT_TRUE(after.contains(report));
  const std::string& lines = after.at(report);
  EXPECT_EQ(lines.find(";déplacé;\r\n"), lines.rfind(";déplacé;\r\n")) << lines;
  EXPECT_NE(lines.find(";12;ok.doc;C:\\Quorvane\\Base\\Letters\\;ok.doc;déplacé;"), std::string::npos) << lines;
  EXPECT_NE(lines.find(";laissé : identifiant de patient refusé;identifiant de patient refusé : "), std::string::npos);
  EXPECT_NE(lines.find("Traitement;terminé"), std::string::npos);
  // The journal names the one letter moved, and the one folder made for it.
  ASSERT_TRUE(journal.starts_with("Rapports/")) << result.out;
  ASSERT_TRUE(after.contains(journal));
  const std::string& operations = after.at(journal);
  EXPECT_NE(operations.find("\r\ndéplacement;32;C:\\Quorvane\\Base\\Letters\\ok.doc;"
                            "C:\\Quorvane\\Base\\Letters\\12\\ok.doc;"),
            std::string::npos)
      << operations;
  EXPECT_EQ(operations.find("\r\ndéplacement;"), operations.rfind("\r\ndéplacement;")) << operations;
  // Nothing new but the patient folders of the rows whose ids are plain names, the engine's own
  // configuration, and the report and the journal in the prefix's report folder.
  const std::set<std::string> allowed_folders = {"drive_c/Quorvane/Base/Letters/12",
                                                 "drive_c/Quorvane/Base/Letters/" + long_name};
  for (const auto& [path, bytes] : after) {
    if (before.contains(path) || path == "drive_c/Quorvane/Base/Letters/12/ok.doc") continue;
    if (allowed_folders.contains(path) || path == "Rapports" || path == report || path == journal) continue;
    if (path.starts_with("drive_c/ProgramData")) continue;  // the engine's configuration file
    ADD_FAILURE() << "apparu : " << path;
  }
}

}  // namespace
}  // namespace classement::reliability
