// --plan end to end: the headless program's dry run on a sample practice leaves every byte of the
// machine as it was (the letters, the registry, the settings and version files, the engine's
// configuration, the lock files) but for its one report, the real run that follows agrees with
// that report line by line, and the undo of that run from its journal puts every file of the
// letters back byte for byte where it was before.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "discovery/RunLock.h"
#include "platform/Platform.h"
#include "tests/support/JsonLines.h"
#include "tests/support/Process.h"
#include "tools/sample-practice/Practice.h"

namespace classement {
namespace {

namespace fs = std::filesystem;
using practice::Letter;
using practice::Placement;
using practice::PracticeOptions;

// Every entry of a folder tree: "path/" for a folder, "path" with its bytes for a file.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    if (entry.is_directory()) {
      tree[relative + "/"] = "";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      tree[relative] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fields of one report line (";" between them, a field with ";" or a quote quoted).
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ';') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// A report's row lines, each cut to the columns a plan must foresee: Ligne to Résultat.
std::vector<std::vector<std::string>> Rows(const std::string& report) {
  std::vector<std::vector<std::string>> rows;
  std::size_t at = report.find("\r\n");  // after the column names
  while (at != std::string::npos) {
    at += 2;
    const std::size_t end = report.find("\r\n", at);
    if (end == std::string::npos || end == at) break;
    std::vector<std::string> fields = CsvFields(report.substr(at, end - at));
    fields.resize(7);
    rows.push_back(std::move(fields));
    at = end;
  }
  return rows;
}

struct ProgramRun {
  int exit_code = -1;
  std::vector<testing::JsonObject> events;
  std::string report_path;
  std::string journal_path;
  std::string err;
};

// The letters' part of a database folder's tree: the letters folder and the set-aside folders.
std::map<std::string, std::string> LettersPart(const std::map<std::string, std::string>& tree) {
  std::map<std::string, std::string> part;
  for (const auto& [path, bytes] : tree) {
    if (path.starts_with("Letters/") || path.starts_with("Courriers mis de côté/")) part[path] = bytes;
  }
  return part;
}

ProgramRun RunProgram(const std::string& prefix, const std::string& mode, const std::vector<std::string>& answers,
                      const std::string& value = "") {
  std::string input;
  for (const std::string& answer : answers) input += answer + "\n";
  std::vector<std::string> args = {mode};
  if (!value.empty()) args.push_back(value);
  const auto result = testing::RunProcess(
      CLASSEMENT_PROGRAM, args,
      {{"CLASSEMENT_PREFIX", prefix}, {"LANG", "C"}, {"LC_ALL", ""}, {"CLASSEMENT_ENGINE_CONFIG", ""},
       {"QT_QPA_PLATFORM", "offscreen"}},
      input, std::chrono::seconds(90));
  EXPECT_FALSE(result.timed_out) << result.out;
  ProgramRun run;
  run.exit_code = result.exit_code;
  run.err = result.err;
  run.events = testing::ParseJsonLines(result.out);
  for (const auto& event : run.events) {
    if (event.at("event") == "report") run.report_path = event.at("path");
    if (event.at("event") == "journal") run.journal_path = event.at("path");
  }
  return run;
}

struct Scenario {
  const char* name;
  std::function<void(PracticeOptions&)> options;
  std::function<void(const std::string& base)> after;  // the database folder's native path
  std::vector<std::string> answers;
  int exit_code;
  std::set<std::string> actions;  // the plan's actions, each at least once, and no other
  std::set<std::string> outcomes;  // the rows' outcomes (Résultat), likewise
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

Letter Extra(const std::string& patient, const std::string& name, Placement placement,
             const std::string& on_disk = "") {
  Letter letter;
  letter.patient_id = patient;
  letter.file_name = name;
  letter.name_on_disk = on_disk;
  letter.placement = placement;
  return letter;
}

void Put(const std::string& native_path, const std::string& content) {
  fs::create_directories(fs::path(native_path).parent_path());
  std::ofstream(native_path, std::ios::binary) << content;
}

const std::vector<std::string> kRun = {"click BtExecuter"};

const Scenario kScenarios[] = {
    {"letters of every kind",
     [](PracticeOptions& o) {
       o.letters = 300;
       o.patients = 25;
       o.letter_size = 96;
       o.derived_percent = 30;
       o.missing_percent = 6;
       o.placed_percent = 12;
       o.extra_letters = {
           Extra("", "sans-patient.doc", Placement::kLettersFolder),      // no patient id
           Extra("7", "sous\\dossier.doc", Placement::kMissing),          // unsafe stored names
           Extra("7", "CON.txt", Placement::kMissing),
           Extra("-3", "négatif.doc", Placement::kLettersFolder),           // an odd id, but a folder name
           Extra("8", "deux fois.doc", Placement::kLettersFolder),         // two rows, one file
           Extra("8", "deux fois.doc", Placement::kMissing),
           Extra("31", "dossier pris.doc", Placement::kLettersFolder),    // a file bears the folder's name
           Extra("9", "conflit.doc", Placement::kLettersFolder),          // another file in the way
           Extra("10", "double.doc", Placement::kLettersFolder, "double.HED"),  // its copy in the way
       };
     },
     [](const std::string& base) {
       Put(base + "/Letters/31", "un fichier, pas un dossier");
       Put(base + "/Letters/9/conflit.doc", "un autre courrier");
       Put(base + "/Letters/10/double.HED", Read(base + "/Letters/double.HED"));
     },
     kRun, 0, {"create-folder", "write-file", "create-lock", "move", "delete", "rename", "remove-lock"},
     {"déplacé", "renommé", "déjà en place", "introuvable", "laissé : identifiant de patient refusé",
      "laissé : nom de fichier refusé", "échec"}},
    {"the key repaired and the engine's settings brought in line",
     [](PracticeOptions& o) {
       o.letters = 20;
       o.register_app_path = false;
       o.version_file_text = "[DBKERNEL]\r\n[Troubles]\r\nInitBDESettings=1\r\n";
     },
     nullptr, {"yes", "click BtExecuter"}, 0,
     {"create-registry-key", "write-registry", "create-folder", "write-file", "create-lock", "move", "remove-lock"},
     {"déplacé", "déjà en place", "introuvable"}},
    {"the version file's missing setting written",
     [](PracticeOptions& o) {
       o.letters = 20;
       o.placed_percent = 0;
       o.version_file_text = "[DBKERNEL]\r\n";
     },
     nullptr, kRun, 0, {"write-setting", "create-folder", "write-file", "create-lock", "move", "remove-lock"},
     {"déplacé", "introuvable"}},
    {"another workstation's run holds the lock",
     [](PracticeOptions& o) { o.letters = 20; },
     [](const std::string& base) {
       Put(base + "/" + kRunLockFileName,
           RunLockContent("AUTRE-POSTE", 4242, NewRunLockPlatform()->Now() - 60, "0123456789abcdef"));
     },
     {}, 6, {"create-folder", "write-file"}, {}},
};

class PlanEndToEnd : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "classement-plan-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directories(root_ + "/drive_c");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string root_;
};

TEST_P(PlanEndToEnd, ThePlanWritesOnlyItsReportAndTheRunAgreesWithIt) {
  const Scenario& s = GetParam();
  PracticeOptions options;
  options.seed = 7;
  s.options(options);
  std::vector<Letter> letters;
  {
    const auto files = NewFileSystem(root_);
    const auto registry = NewRegistry(root_);
    letters = practice::BuildPractice(*files, *registry, options);
  }
  const std::string base = root_ + "/drive_c/Quorvane/Base";
  if (s.after) s.after(base);
  const auto before = Snapshot(root_);
  const auto letters_before = LettersPart(Snapshot(base));

  const ProgramRun plan = RunProgram(root_, "--plan", s.answers);
  ASSERT_EQ(plan.exit_code, s.exit_code) << plan.err;
  std::set<std::string> actions;
  for (const auto& event : plan.events) {
    if (event.at("event") == "plan") actions.insert(event.at("action"));
  }
  EXPECT_EQ(actions, s.actions);

  // Nothing changed but the one new report.
  auto after = Snapshot(root_);
  if (s.exit_code != 0) {
    EXPECT_TRUE(plan.report_path.empty());
    EXPECT_EQ(after, before);
    return;
  }
  ASSERT_FALSE(plan.report_path.empty());
  ASSERT_TRUE(plan.report_path.ends_with(" plan.csv")) << plan.report_path;
  const std::string plan_report = Read(plan.report_path);
  after.erase(fs::relative(plan.report_path, root_).generic_string());
  if (before.count("Rapports/") == 0) after.erase("Rapports/");
  EXPECT_TRUE(after == before) << "the plan wrote on the machine";
  EXPECT_NE(plan_report.find("Traitement;terminé\r\nPlan;simulation"), std::string::npos);

  // The real run, then: each row as the plan said.
  const ProgramRun real = RunProgram(root_, "--headless", s.answers);
  ASSERT_EQ(real.exit_code, 0) << real.err;
  ASSERT_FALSE(real.report_path.empty());
  ASSERT_NE(real.report_path, plan.report_path);
  const std::string real_report = Read(real.report_path);
  EXPECT_EQ(real_report.find("Plan;"), std::string::npos);
  const std::vector<std::vector<std::string>> planned = Rows(plan_report), done = Rows(real_report);
  EXPECT_EQ(planned.size(), letters.size());
  ASSERT_EQ(planned.size(), done.size());
  std::set<std::string> outcomes;
  for (std::size_t i = 0; i < planned.size(); ++i) {
    EXPECT_EQ(planned[i], done[i]) << "row " << i + 1;
    outcomes.insert(planned[i][6]);
  }
  EXPECT_EQ(outcomes, s.outcomes);
  const practice::CheckReport check = practice::CheckLetters(*NewFileSystem(root_), options.database_folder, letters);
  EXPECT_EQ(check.lost, 0);
  EXPECT_EQ(check.damaged, 0);

  // The way back: every file of the letters where it was, byte for byte.
  ASSERT_FALSE(real.journal_path.empty());
  const ProgramRun undo = RunProgram(root_, "--undo", {}, real.journal_path);
  EXPECT_EQ(undo.exit_code, 0) << undo.err;
  for (const auto& event : undo.events) {
    EXPECT_NE(event.at("event"), "undo-problem") << event.at("from") << " " << event.at("result");
  }
  EXPECT_TRUE(LettersPart(Snapshot(base)) == letters_before) << "the undo did not put the letters back as they were";
}

INSTANTIATE_TEST_SUITE_P(, PlanEndToEnd, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& row) {
                           std::string name;
                           for (const char c : std::string(row.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace classement
