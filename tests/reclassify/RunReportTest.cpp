// The run's report: what each LETTERS row became, its CSV form, when its lines reach the file, and
// a report that cannot be written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <algorithm>
#include <cerrno>

#include "platform/Errors.h"
#include "platform/Platform.h"
#include "reclassify/Reclassification.h"
#include "reclassify/RunReport.h"
#include "tests/reclassify/DiskFixture.h"
#include "tests/reclassify/Fakes.h"

namespace classement::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;
// The rows below give their values in this order, so rows[i][2] is the stored file name that each
// record must repeat.
const std::vector<std::string> kColumns = {"LETTERS_ID", "PATIENTS_ID", "filename", "Subject"};

// Keeps every record, as a later reader of the run would.
class KeepingRecorder final : public RunRecorder {
 public:
  std::string folder;
  // Minus one tells a run that never gave its row count from an empty table, which gives 0.
  long long total = -1;
  std::vector<LetterRecord> records;
  // A list rather than a flag, so that a run that finishes twice, or not at all, fails the
  // comparison with a single entry.
  std::vector<std::string> finishes;  // "complete" or "cut short: <error>"

  void Start(const std::string& database_folder) override { folder = database_folder; }
  void Total(long long rows) override { total = rows; }
  void Letter(const LetterRecord& record) override { records.push_back(record); }
  void Finish(bool complete, const std::string& error) override {
    finishes.push_back(complete ? "complete" : "cut short: " + error);
  }
};

// Runs the reclassification on files laid on disk, with fake windows, dialogs and query, and a
// recorder attached. Members are destroyed in reverse order, so log_ outlives the fakes built on
// it and disk_ outlives the wrapper in files_.
class RecordedRunTest : public DiskFixture {
 protected:
  // main_ belongs to the fixture, so it still exists after a run that throws. The query stays with
  // the caller, who can set a failure in it beforehand.
  void Run(FakeQuery& query) {
    main_ = std::make_unique<LoggingMainWindow>(log_, At("C:\\Base"));
    RunComponents components{*main_, progress_, dialogs_, *files_, query, &recorder_};
    RunReclassification(components);
  }

  Log log_;
  LoggingProgressWindow progress_{log_};
  LoggingDialogs dialogs_{log_};
  void SetUp() override {
    DiskFixture::SetUp();
    disk_ = NewFiles();
    files_ = std::make_unique<FaultyFileSystem>(*disk_);
  }

  std::unique_ptr<FileSystem> disk_;
  std::unique_ptr<FaultyFileSystem> files_;
  std::unique_ptr<LoggingMainWindow> main_;
  KeepingRecorder recorder_;
};

// What one row must come to. found_folder and found_name tell where the letter was before any
// move; both are empty for a letter not found, a refused id or name, or a patient folder that
// could not be made.
struct Expected {
  LetterOutcome outcome;
  std::string found_folder;
  std::string found_name;
  std::string detail_part;  // found in the detail; empty: the detail is empty
};

// The rows share a single run because some depend on earlier ones: row 1 moves a.doc to patient
// 12, so row 10 finds it in place, and row 11, which wants it for patient 13, finds nothing.
TEST_F(RecordedRunTest, EveryRowGetsOneRecordWithWhatBecameOfIt) {
  Lay({{"Letters/a.doc", "A"},
       {"Letters/12/b.HED", "B"},
       {"Letters/12/c.doc", "C"},
       {"Letters/9", "a file where the patient folder should be"},
       {"Letters/d.doc", "D"},
       {"Letters/e.doc", "E new"},
       {"Letters/12/e.doc", "E other"},
       {"Letters/f.doc", "F new"},
       {"Letters/12/f.doc", "F other"},
       {"Letters/g.doc", "G"},
       {"Letters/h.doc", "H"},
       {"Letters/12/h.doc", "H"}});
  // Row 8 meets this fault: the other e.doc cannot be set aside, so the outcome is kKept. The
  // fault is spent by then, and row 9 does set the other f.doc aside and moves its own.
  files_->FailOn(FsOperation::kForceFolders, "", ErrorCode::kAccessDenied, "Accès refusé.", 1);
  // Tied to the source path of g.doc, so row 12 fails while row 13 after it still runs to a move.
  files_->FailOn(FsOperation::kMoveFile, At("C:\\Base\\Letters\\g.doc"), ErrorCode::kDiskFull, "Le disque est plein.");
  // Row 2 stores b.doc while the disk holds b.HED, row 5 has an id made of dots, row 6 has a
  // backslash in its name, and row 7 needs a patient folder whose name a file already holds. Row
  // 13 meets the same bytes in both folders.
  const Rows rows{{"1", "12", "a.doc", ""},  {"2", "12", "b.doc", ""},
                                 {"3", "12", "c.doc", ""},  {"4", "12", "gone.doc", ""},
                                 {"5", "..", "x.doc", ""},  {"6", "12", "a\\b.doc", ""},
                                 {"7", "9", "d.doc", ""},   {"8", "12", "e.doc", ""},
                                 {"9", "12", "f.doc", ""},  {"10", "12", "a.doc", ""},
                                 {"11", "13", "a.doc", ""}, {"12", "12", "g.doc", ""},
                                 {"13", "12", "h.doc", ""}};
  FakeQuery query(kColumns, rows);

  Run(query);

  const std::string letters = "C:\\Base\\Letters\\";
  const std::string patient = letters + "12\\";
  // In row order, matched to the records by index. A plain move, one that set a different file
  // aside (row 9) and one that replaced an identical copy (row 13) share the outcome kMoved; the
  // detail alone tells them apart.
  const std::vector<Expected> expected = {
      {LetterOutcome::kMoved, letters, "a.doc", ""},
      {LetterOutcome::kRenamed, patient, "b.HED", ""},
      {LetterOutcome::kInPlace, patient, "c.doc", ""},
      {LetterOutcome::kNotFound, "", "", ""},
      {LetterOutcome::kUnsafePatientId, "", "", "identifiant de patient refusé : nom fait seulement de points"},
      {LetterOutcome::kUnsafeFileName, "", "", "nom de fichier refusé : caractère interdit"},
      {LetterOutcome::kFailed, "", "", "Erreur lors de la création du répertoire \"C:\\Base\\Letters\\9\""},
      {LetterOutcome::kKept, letters, "e.doc", "n'a pas pu être mis de côté : Accès refusé."},
      {LetterOutcome::kMoved, letters, "f.doc", "autre fichier mis de côté : C:\\Base\\Courriers mis de côté\\"},
      {LetterOutcome::kInPlace, patient, "a.doc", ""},
      {LetterOutcome::kNotFound, "", "", ""},
      {LetterOutcome::kFailed, letters, "g.doc", "Erreur lors de la copie du courrier \"g.doc\""},
      {LetterOutcome::kMoved, letters, "h.doc", "copie identique remplacée : " + patient + "h.doc"},
  };
  EXPECT_EQ(Plain(recorder_.folder), "C:\\Base\\");
  EXPECT_EQ(recorder_.total, 13);
  EXPECT_EQ(recorder_.finishes, std::vector<std::string>{"complete"});
  // Has to stop the test on a mismatch, since the loop below indexes the records by the number of
  // expected rows.
  ASSERT_EQ(recorder_.records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const LetterRecord& record = recorder_.records[i];
    const std::string detail = Plain(record.result.detail);
    SCOPED_TRACE("row " + std::to_string(i + 1) + ": " + record.stored_name + " " + detail);
    // Rows are numbered from 1, so records[0] must carry row 1.
    EXPECT_EQ(record.row, static_cast<long long>(i + 1));
    EXPECT_EQ(record.letter_id, std::to_string(i + 1));
    // The stored name is kept even where another was found: row 2 has the stored name b.doc and
    // the found name b.HED.
    EXPECT_EQ(record.stored_name, rows[i][2]);
    EXPECT_EQ(record.result.outcome, expected[i].outcome) << OutcomeLabel(record.result.outcome);
    EXPECT_EQ(Plain(record.result.found_folder), expected[i].found_folder);
    EXPECT_EQ(record.result.found_name, expected[i].found_name);
    // An empty part would be found in any text, so that case asks for an empty detail instead.
    if (expected[i].detail_part.empty()) {
      EXPECT_EQ(detail, "");
    } else {
      EXPECT_NE(detail.find(expected[i].detail_part), std::string::npos);
    }
  }
  // The boxes are those of a run without a report: the folder, the file kept, the failed move.
  EXPECT_EQ(dialogs_.errors.size(), 3u);
  // Index 11 is row 12, the failed move of g.doc, whose box comes third after those of rows 7 and
  // 8. The record holds the very text the user was shown.
  EXPECT_EQ(recorder_.records[11].result.detail, dialogs_.errors[2]);
}

// The error has to reach the caller and the recorder both: Finish gets the query's message, and
// the exception still leaves the run.
TEST_F(RecordedRunTest, ARunCutShortFinishesItsRecordWithTheError) {
  Lay({{"Letters/a.doc", "A"}, {"Letters/b.doc", "B"}});
  FakeQuery query(kColumns, Rows{{"1", "12", "a.doc", ""}, {"2", "12", "b.doc", ""}});
  // Counted from 0: the first row is read and handled, then the step to the next one throws, so
  // b.doc gets no record.
  query.fail_next_at_row = 0;

  EXPECT_THROW(Run(query), EDatabaseError);

  ASSERT_EQ(recorder_.records.size(), 1u);
  EXPECT_EQ(recorder_.records[0].result.outcome, LetterOutcome::kMoved);
  EXPECT_EQ(recorder_.finishes, std::vector<std::string>{"cut short: Lecture impossible"});
}

// A table without rows still gives its total and exactly one finish, and that finish is a complete
// one.
TEST_F(RecordedRunTest, AnEmptyTableIsRecordedAsComplete) {
  // The trailing slash lays an empty folder rather than a file.
  Lay({{"Letters/", ""}});
  FakeQuery query(kColumns, Rows{});
  Run(query);
  EXPECT_EQ(recorder_.total, 0);
  EXPECT_TRUE(recorder_.records.empty());
  EXPECT_EQ(recorder_.finishes, std::vector<std::string>{"complete"});
}

// The CSV file.

TEST(ReportCsv, FieldsAreQuotedCleanedAndNeverReadAsFormulas) {
  // Each byte that is not valid UTF-8 becomes its own U+FFFD (EF BF BD), so the three bytes of the
  // surrogate give three of them. Literals are split before "byte" because b is a hex digit and
  // would be taken into the escape.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.doc", "a.doc"},
      {"", ""},
      {"Été 2024.doc", "Été 2024.doc"},
      {"a;b.doc", "\"a;b.doc\""},
      {"say \"hi\".doc", "\"say \"\"hi\"\".doc\""},
      {"=SUM(A1).doc", "'=SUM(A1).doc"},
      {"+33.doc", "'+33.doc"},
      {"-1", "'-1"},
      {"@x", "'@x"},
      {"a-b", "a-b"},
      {"first\rsecond\nthird", "first second third"},
      {"bad\xFF" "byte\xC3", "bad\xEF\xBF\xBD" "byte\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is not UTF-8
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
}

// Eight fields with a semicolon between them. An empty detail still leaves its separator, hence
// the semicolon just before the line end.
TEST(ReportCsv, ALineHoldsTheRowWhatWasFoundAndTheOutcome) {
  LetterRecord record{7, "1234", "12", "Lettre; 2.doc",
                      LetterResult{LetterOutcome::kRenamed, "C:\\Base\\Letters\\12\\", "Lettre; 2.HED", ""}};
  EXPECT_EQ(ReportLine(record),
            "7;1234;12;\"Lettre; 2.doc\";C:\\Base\\Letters\\12\\;\"Lettre; 2.HED\";renommé;\r\n");
  // The carriage return in the detail becomes a space; left as it is, it could break the record in
  // two.
  record.result = LetterResult{LetterOutcome::kFailed, "C:\\B\\Letters\\", "x.doc", "Erreur\rdisque"};
  EXPECT_EQ(ReportLine(record), "7;1234;12;\"Lettre; 2.doc\";C:\\B\\Letters\\;x.doc;échec;Erreur disque\r\n");
  // The header opens with the UTF-8 byte order mark, from which a spreadsheet can tell the
  // encoding of the accented labels.
  EXPECT_TRUE(ReportHeader().starts_with("\xEF\xBB\xBFLigne;LETTERS_ID;Patients_ID;FileName;"));
}

// The set drops duplicates, so two outcomes sharing a label would make it smaller than the count.
// The loop relies on outcomes numbered from 0 without gaps.
TEST(ReportCsv, EveryOutcomeHasALabelOfItsOwn) {
  std::set<std::string> labels;
  for (std::size_t i = 0; i < kLetterOutcomeCount; ++i) {
    labels.insert(OutcomeLabel(static_cast<LetterOutcome>(i)));
  }
  EXPECT_EQ(labels.size(), kLetterOutcomeCount);
  EXPECT_EQ(labels.count("?"), 0u);
}

// A file in memory that can be made to fail.
struct MemoryFileState {
  std::string bytes;
  // Successful appends only; a refused one returns before the count.
  int appends = 0;
  int fail_with = 0;  // the next appends fail with this code
};

class MemoryFile final : public AppendFile {
 public:
  explicit MemoryFile(MemoryFileState& state) : state_(state) {}
  // Returns 0 or an errno value. While fail_with is set, nothing is stored, so bytes holds just
  // what a real file would have received before the failure.
  int Append(std::string_view bytes) override {
    if (state_.fail_with != 0) return state_.fail_with;
    ++state_.appends;
    state_.bytes.append(bytes);
    return 0;
  }
  int Sync() override { return 0; }

 private:
  MemoryFileState& state_;
};

class CsvReportTest : public ::testing::Test {
 protected:
  // The report reads its clock through the lambda, so a test moves time by changing now_ and needs
  // no waiting. The lambda holds this, so the report must not outlive the fixture. The path is not
  // opened; it appears in messages.
  std::unique_ptr<CsvRunReport> MakeReport(ReportFlushPolicy policy) {
    return std::make_unique<CsvRunReport>(std::make_unique<MemoryFile>(state_), "/prefix/Rapports/r.csv", dialogs_,
                                          std::time(nullptr), policy, [this] { return now_; });
  }
  // Everything follows from n: row 3 gets the id "3" and the name "l3.doc", always for patient 12.
  static LetterRecord Row(long long n, LetterOutcome outcome) {
    return LetterRecord{n, std::to_string(n), "12", "l" + std::to_string(n) + ".doc", LetterResult{outcome, {}, {}, {}}};
  }
  // Counts line ends, so a line still waiting in the report does not show, and the header counts
  // as one.
  std::size_t Lines() const { return static_cast<std::size_t>(std::count(state_.bytes.begin(), state_.bytes.end(), '\n')); }

  Log log_;
  LoggingDialogs dialogs_{log_};
  MemoryFileState state_;
  std::chrono::steady_clock::time_point now_{};
};

// With a limit of 3 rows, rows 1 and 2 wait and row 3 takes them along. Row 4 waits again until
// row 5 arrives 250 ms later, past the 200 ms limit. That makes three appends: the header, rows 1
// to 3, rows 4 and 5.
TEST_F(CsvReportTest, LinesReachTheFileEveryFewRowsOrAfterTheInterval) {
  auto report = MakeReport(ReportFlushPolicy{3, std::chrono::milliseconds(200)});
  report->Start("C:\\Base\\");
  EXPECT_EQ(Lines(), 1u);  // the header at once
  report->Letter(Row(1, LetterOutcome::kMoved));
  report->Letter(Row(2, LetterOutcome::kMoved));
  EXPECT_EQ(Lines(), 1u);
  report->Letter(Row(3, LetterOutcome::kMoved));
  EXPECT_EQ(Lines(), 4u);  // three rows
  report->Letter(Row(4, LetterOutcome::kNotFound));
  EXPECT_EQ(Lines(), 4u);
  now_ += std::chrono::milliseconds(250);
  report->Letter(Row(5, LetterOutcome::kNotFound));
  EXPECT_EQ(Lines(), 6u);  // a row long after the last hand-over takes the waiting one with it
  EXPECT_EQ(state_.appends, 3);
}

// The totals follow a blank line and include outcomes that never came up, with 0. Rows handled (3)
// and rows in the table (4) are separate lines, so a cut run shows how far it got.
TEST_F(CsvReportTest, TheEndCountsEachOutcomeOnce) {
  auto report = MakeReport({});
  report->Start("C:\\Base\\");
  report->Total(4);
  report->Letter(Row(1, LetterOutcome::kMoved));
  report->Letter(Row(2, LetterOutcome::kMoved));
  report->Letter(Row(3, LetterOutcome::kUnsafeFileName));
  report->Finish(false, "Lecture impossible");
  // Had this call been taken, the text would hold a second ending, which the last check rules out.
  report->Finish(true, "");  // no second end
  const std::string& text = state_.bytes;
  EXPECT_NE(text.find("\r\n\r\nTotal;déplacé;2\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Total;laissé : nom de fichier refusé;1\r\n"), std::string::npos);
  EXPECT_NE(text.find("Total;introuvable;0\r\n"), std::string::npos);
  EXPECT_NE(text.find("Total;lignes traitées;3\r\nTotal;lignes de LETTERS;4\r\nBase;C:\\Base\\\r\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("Traitement;interrompu : Lecture impossible\r\n")) << text;
  EXPECT_EQ(text.find("Traitement;terminé"), std::string::npos);
}

// A limit of one row makes each Letter call write at once, so the failure falls exactly on row 2.
TEST_F(CsvReportTest, AFileThatFailsIsToldOnceAndTheRunGoesOn) {
  auto report = MakeReport(ReportFlushPolicy{1, std::chrono::milliseconds(200)});
  report->Start("C:\\Base\\");
  report->Letter(Row(1, LetterOutcome::kMoved));
  state_.fail_with = ENOSPC;
  report->Letter(Row(2, LetterOutcome::kMoved));
  // The file works again from here, yet row 3 is not written: after one failure the report stays
  // silent, which avoids a file with a gap in its rows.
  state_.fail_with = 0;
  report->Letter(Row(3, LetterOutcome::kMoved));
  report->Finish(true, "");
  EXPECT_EQ(Lines(), 2u);  // the header and the first row: nothing after the failure
  // Counting does not depend on the file, so the totals include rows 2 and 3 as well.
  EXPECT_EQ(report->Totals().Of(LetterOutcome::kMoved), 3);
  ASSERT_EQ(dialogs_.report_problems.size(), 1u);
  EXPECT_NE(dialogs_.report_problems[0].find("/prefix/Rapports/r.csv"), std::string::npos);
  EXPECT_NE(dialogs_.report_problems[0].find(DescribeSystemError(ENOSPC)), std::string::npos);
  EXPECT_NE(dialogs_.report_problems[0].find("Le traitement continue"), std::string::npos);
}

// Finish is not called here; destroying the report is what hands over the waiting row. Exactly two
// lines also means that no totals are added for a run without an end.
TEST_F(CsvReportTest, WhatWaitsReachesTheFileWhenTheReportEnds) {
  {
    auto report = MakeReport(ReportFlushPolicy{100, std::chrono::milliseconds(200)});
    report->Start("C:\\Base\\");
    report->Letter(Row(1, LetterOutcome::kMoved));
    EXPECT_EQ(Lines(), 1u);
  }
  EXPECT_EQ(Lines(), 2u);
}

// The report file itself, in a native folder.
class ReportFileTest : public DiskFixture {
 protected:
  std::string Folder() const { return (Prefix() / kReportFolderName).string(); }
  // Binary mode keeps the CR of each line end on every platform. A file that cannot be opened
  // reads as an empty string.
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  Log log_;
  LoggingDialogs dialogs_{log_};
};

// Both reports are given the same start time and so the same stem; the second must take " (2)"
// instead of writing into the first. The inner block closes both before their bytes are read.
TEST_F(ReportFileTest, ARunMakesTheFolderAndAFileOfItsOwnNamedByTheTime) {
  const std::time_t start = std::time(nullptr);
  const std::string stem = ReportStem(start);
  ASSERT_EQ(stem.size(), std::string("2026-12-17 16h54m03").size()) << stem;
  {
    auto first = OpenRunReport(Folder(), start, dialogs_);
    first->Start("C:\\Base\\");
    first->Letter(LetterRecord{1, "1", "12", "a.doc", LetterResult{LetterOutcome::kMoved, "C:\\Base\\Letters\\", "a.doc", ""}});
    first->Finish(true, "");
    auto second = OpenRunReport(Folder(), start, dialogs_);  // the same second: a name of its own
    second->Start("C:\\Base\\");
  }
  const std::filesystem::path folder = Folder();
  ASSERT_EQ(dialogs_.reports, (std::vector<std::string>{(folder / (stem + ".csv")).string(),
                                                        (folder / (stem + " (2).csv")).string()}));
  EXPECT_TRUE(dialogs_.report_problems.empty());
  const std::string first = Read(folder / (stem + ".csv"));
  EXPECT_TRUE(first.starts_with(ReportHeader() + "1;1;12;a.doc;C:\\Base\\Letters\\;a.doc;déplacé;\r\n")) << first;
  EXPECT_TRUE(first.ends_with("Traitement;terminé\r\n"));
  // This report was started but got no rows and no Finish, so its file holds the header alone.
  EXPECT_EQ(Read(folder / (stem + " (2).csv")), ReportHeader());
}

// OpenRunReport still returns a report that can be called, so the run needs no special case. The
// three calls after it add no second message.
TEST_F(ReportFileTest, AFolderThatCannotBeMadeIsToldOnceAndWritesNothing) {
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // report is opened.
  std::ofstream(Prefix() / kReportFolderName) << "a file where the folder should be";
  auto report = OpenRunReport(Folder(), std::time(nullptr), dialogs_);
  report->Start("C:\\Base\\");
  report->Letter(LetterRecord{1, "1", "12", "a.doc", {}});
  report->Finish(true, "");
  EXPECT_TRUE(dialogs_.reports.empty());
  ASSERT_EQ(dialogs_.report_problems.size(), 1u);
  EXPECT_NE(dialogs_.report_problems[0].find("ne peut pas être créé dans le dossier « " + Folder() + " »"),
            std::string::npos) << dialogs_.report_problems[0];
  EXPECT_EQ(Read(Prefix() / kReportFolderName), "a file where the folder should be");
}

}  // namespace
}  // namespace classement::testing
