// The way back: a run's journal read back, and every letter the run moved or renamed put back
// where it was, refusing where the file changed or its old place is taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "reclassify/JournalContent.h"
#include "reclassify/Reclassification.h"
#include "reclassify/RunJournal.h"
#include "reclassify/Undo.h"
#include "tests/reclassify/DiskFixture.h"
#include "tests/reclassify/Fakes.h"

namespace classement::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;
const std::vector<std::string> kColumns = {"LETTERS_ID", "PATIENTS_ID", "FileName"};

// Includes moments before 1970, where rounding must go down: -1 ns belongs to the last second of
// the day before, with the fraction 999999999. The last value checks that a full nine-digit
// fraction survives.
TEST(JournalReading, TimesReadBackToTheNanosecond) {
  for (const long long ns : {0LL, 1797526443123456789LL, -1LL, 951782400LL * 1000000000, -86400LL * 365 * 1000000000,
                                4102444800LL * 1000000000 + 999999999}) {
    EXPECT_EQ(ParseUtcTimeText(UtcTimeText(ns)), ns) << UtcTimeText(ns);
  }
  // Refused for, in turn: no text, no fraction, month 13, a blank in place of the T, a letter
  // among the nine digits, and hour 24.
  for (const char* bad : {"", "2026-12-17T16:54:03Z", "2026-13-17T16:54:03.123456789Z", "2026-12-17 16:54:03.123456789Z",
                          "2026-12-17T16:54:03.12345678xZ", "2026-12-17T24:54:03.123456789Z"}) {
    EXPECT_EQ(ParseUtcTimeText(bad), std::nullopt) << bad;
  }
}

// An empty field counts, even at the end, so "a;;" gives three fields and an empty line gives one.
// Doubled quotes inside a quoted field come back as single ones.
TEST(JournalReading, FieldsAreSplitAsASpreadsheetWritesThem) {
  struct Case {
    const char* line;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"a;b;c", {"a", "b", "c"}},
      {"a;;", {"a", "", ""}},
      {R"("x;y";"say ""hi""";z)", {"x;y", R"(say "hi")", "z"}},
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCsvLine(c.line), c.fields) << c.line;
}

// A bad line is skipped and counted, and the good lines around it are still read. The last line
// stops in the middle of its time, as a write cut short would leave it.
TEST(JournalReading, AJournalIsReadLineByLineAndATornLineIsCounted) {
  const std::string text =
      "\xEF\xBB\xBFJournal;1;C:\\Base\\;2026-12-17T16:54:03.000000000Z\r\n"
      "intention;1;12;\"a;b.doc\";\"C:\\Base\\Letters\\12\\a;b.doc\"\r\n"
      "dossier;1;;C:\\Base\\Letters\\12;;\r\n"
      "déplacement;1;C:\\Base\\Letters\\a.doc;C:\\Base\\Letters\\12\\a.doc;4;2026-12-17T16:54:03.500000000Z\r\n"
      "bizarre;1;x;y;;\r\n"
      "renommage;2;C:\\Base\\Letters\\12\\b.HED;C:\\Base\\Letters\\12\\b.doc;2;2026-12-1";
  std::string problem;
  const auto journal = ParseJournal(text, problem);
  ASSERT_TRUE(journal) << problem;
  EXPECT_EQ(journal->database_folder, "C:\\Base\\");
  ASSERT_EQ(journal->intentions.size(), 1u);
  EXPECT_EQ(journal->intentions[0].stored_name, "a;b.doc");
  ASSERT_EQ(journal->operations.size(), 2u);
  EXPECT_EQ(journal->operations[0].operation, JournalOperation::kFolder);
  EXPECT_EQ(journal->operations[0].to, "C:\\Base\\Letters\\12");
  // The size and time fields of a folder line are empty, so it carries no facts to check a file
  // against.
  EXPECT_FALSE(journal->operations[0].facts);
  EXPECT_EQ(journal->operations[1].operation, JournalOperation::kMove);
  ASSERT_TRUE(journal->operations[1].facts);
  EXPECT_EQ(journal->operations[1].facts->size, 4);
  EXPECT_EQ(journal->unreadable_lines, 2);  // the unknown word and the torn line
  // The text has no "fin" line, which is how a reader knows that the run did not reach its end.
  EXPECT_FALSE(journal->ended);

  // The first line decides: an empty text, the header of a run report and a journal of version 2
  // are refused, each with a problem to show.
  for (const char* not_a_journal : {"", "Ligne;LETTERS_ID\r\n", "Journal;2;C:\\Base\\;x\r\n"}) {
    EXPECT_FALSE(ParseJournal(not_a_journal, problem)) << not_a_journal;
    EXPECT_FALSE(problem.empty());
  }
}

class Recorder final : public UndoRecorder {
 public:
  std::vector<UndoRecord> records;
  void Step(const UndoRecord& record) override { records.push_back(record); }
  // Keeps the order in which the undo took its steps, so the tests can check that order along with
  // the outcomes.
  std::vector<std::string> Problems() const {
    std::vector<std::string> problems;
    for (const UndoRecord& r : records) {
      if (IsUndoProblem(r.outcome)) problems.push_back(std::to_string(r.row) + " " + UndoOutcomeLabel(r.outcome));
    }
    return problems;
  }
};

class UndoTest : public DiskFixture {
 protected:
  // A run over the rows with its journal kept in memory.
  void Run(const Rows& rows) {
    // Everything here is local, so the journal object is gone on return and what it wrote is left
    // in journal_. A test can then cut or replace that text before the undo.
    Log log;
    LoggingProgressWindow progress(log);
    LoggingDialogs dialogs(log);
    LoggingMainWindow main(log, At("C:\\Base"));
    RunJournal journal(MemoryAppendFile(journal_), "j.journal.csv", dialogs, 0);
    FakeQuery query(kColumns, rows);
    const std::unique_ptr<FileSystem> files = NewFiles();
    RunReclassification(RunComponents{main, progress, dialogs, *files, query, nullptr, &journal});
  }
  // An undo from the journal as it stands, through a file system of its own.
  UndoTotals Undo(Recorder& recorder) const {
    std::string problem;
    const auto content = ParseJournal(journal_, problem);
    EXPECT_TRUE(content) << problem;
    // The check above does not stop the function, and a fatal one cannot be used where a value is
    // returned, so this keeps the undo from using an empty result.
    if (!content) return {};
    const std::unique_ptr<FileSystem> files = NewFiles();
    return UndoRun(*files, *content, recorder);
  }
  void Write(const std::string& relative, const std::string& content) const {
    std::ofstream(Base() / relative, std::ios::binary) << content;
  }

  std::string journal_;
};

// Every case a run can meet, and the whole tree back as it was, byte for byte.
const Tree kPractice = {
    {"Letters/a.doc", "A moved"},
    {"Letters/b.HED", "B derived, from the letters folder"},
    {"Letters/12/c.H", "C derived, in the patient folder"},
    {"Letters/12/d.doc", "D in place"},
    {"Letters/e.doc", "E identical"},
    {"Letters/12/e.doc", "E identical"},
    {"Letters/f.doc", "F new"},
    {"Letters/12/f.doc", "F other, set aside"},
    {"Letters/g.HE", "G whose stale copy waits"},
    {"Letters/12/g.HE", "G whose stale copy waits"},
    {"Letters/k.doc", "K for two rows"},
    {"Letters/30", "a file where patient 30's folder goes"},
    {"Letters/m.doc", "M of patient 30"},
    {"Letters/u.doc", "U of an unsafe row"},
    {"Letters/13/", ""},
    {"Other/keep.txt", "not a letter"},
};
// Rows 8 and 9 claim the same k.doc for two patients, row 10 needs a folder whose name a file
// holds, row 11 has an unsafe id, and row 12 names a letter that is not on disk.
const Rows kRows = {
    {"1", "12", "a.doc"}, {"2", "12", "b.doc"}, {"3", "12", "c.doc"},  {"4", "12", "d.doc"},
    {"5", "12", "e.doc"}, {"6", "12", "f.doc"}, {"7", "12", "g.doc"},  {"8", "14", "k.doc"},
    {"9", "15", "k.doc"}, {"10", "30", "m.doc"}, {"11", "..", "u.doc"}, {"12", "12", "missing.doc"},
};

TEST_F(UndoTest, EveryFileOfThePracticeIsBackByteForByteAndAnUndoAgainChangesNothing) {
  Lay(kPractice);
  Run(kRows);
  const Tree after_run = Snapshot();
  // Without this, a run that did nothing would also pass the comparison after the undo.
  ASSERT_NE(after_run, kPractice);
  ASSERT_TRUE(after_run.contains("Letters/14/k.doc"));

  Recorder recorder;
  const UndoTotals totals = Undo(recorder);
  // Patient 13's folder was empty before the run and must still be there: the undo may remove the
  // folders the run made, not others that happen to be empty.
  EXPECT_EQ(Snapshot(), kPractice);
  EXPECT_EQ(recorder.Problems(), std::vector<std::string>{});
  EXPECT_GE(totals.Of(UndoOutcome::kPutBack), 7);
  EXPECT_EQ(totals.Of(UndoOutcome::kCopyRestored), 2);  // e.doc replaced, g's stale copy deleted
  EXPECT_GE(totals.Of(UndoOutcome::kFolderRemoved), 3);  // 14, and the set-aside folders

  // The same journal is undone a second time. Steps already reversed are not problems, and nothing
  // is put back twice.
  Recorder again;
  const UndoTotals second = Undo(again);
  EXPECT_EQ(Snapshot(), kPractice);
  EXPECT_EQ(again.Problems(), std::vector<std::string>{});
  EXPECT_EQ(second.Of(UndoOutcome::kPutBack), 0);
  EXPECT_EQ(second.Of(UndoOutcome::kCopyRestored), 0);
}

// Each of the first three letters is spoiled in its own way, while d.doc is left alone to show
// that a refusal does not stop the rest.
TEST_F(UndoTest, ALetterChangedMissingOrWhoseOldPlaceIsTakenStaysAndIsSaidSo) {
  Lay({{"Letters/a.doc", "A"}, {"Letters/b.doc", "B"}, {"Letters/c.doc", "C"}, {"Letters/d.doc", "D"}});
  Run({{"1", "12", "a.doc"}, {"2", "12", "b.doc"}, {"3", "12", "c.doc"}, {"4", "12", "d.doc"}});
  Write("Letters/12/a.doc", "A, edited since");
  // Differs from b.doc in case only, and still counts as occupying the old place, as it would on
  // Windows.
  Write("Letters/B.DOC", "another B in the old place");
  std::filesystem::rename(Base() / "Letters/12/c.doc", Base() / "Letters/12/elsewhere.doc");

  Recorder recorder;
  Undo(recorder);
  // Row 3 comes first because the undo goes through the journal from its end. The reverse order
  // matters when a later step built on an earlier one.
  EXPECT_EQ(recorder.Problems(), (std::vector<std::string>{"3 introuvable", "2 refusé : place d'origine occupée",
                                                           "1 refusé : modifié depuis le traitement"}));
  EXPECT_EQ(Snapshot(), (Tree{{"Letters/12/a.doc", "A, edited since"},
                              {"Letters/12/b.doc", "B"},
                              {"Letters/B.DOC", "another B in the old place"},
                              {"Letters/12/elsewhere.doc", "C"},
                              {"Letters/d.doc", "D"}}));
}

TEST_F(UndoTest, AJournalCutShortLeavesTheRowsItDoesNotTellOfAndSaysSo) {
  Lay({{"Letters/a.doc", "A"}, {"Letters/b.doc", "B"}, {"Letters/c.doc", "C"}});
  Run({{"1", "12", "a.doc"}, {"2", "12", "b.doc"}, {"3", "12", "c.doc"}});
  // A kill after row 1: the lines of rows 2 and 3 never reached the file, nor the end line.
  const std::size_t row_2 = journal_.find("\r\ndéplacement;2;");
  ASSERT_NE(row_2, std::string::npos);
  // The 2 keeps the CR and LF that close the line before, so the journal ends on a whole line and
  // row 1 can still be undone.
  journal_.resize(row_2 + 2);

  Recorder recorder;
  Undo(recorder);
  // Both rows are known from their intention lines, written before the first move. Without a line
  // for the move itself, the undo cannot tell what happened, so it leaves b.doc and c.doc where
  // they are.
  EXPECT_EQ(recorder.Problems(), (std::vector<std::string>{"2 à vérifier", "3 à vérifier"}));
  EXPECT_EQ(Snapshot(), (Tree{{"Letters/a.doc", "A"}, {"Letters/12/b.doc", "B"}, {"Letters/12/c.doc", "C"}}));
}

// The journal is written by hand, since its paths must lead out of the folder: directly through
// "..", through Letters and then up twice, and on another drive. The destination lies inside, so
// the old place alone causes the refusal.
TEST_F(UndoTest, APathOutsideTheDatabaseFolderIsNeverTouched) {
  Lay({{"Letters/12/a.doc", "A"}, {"Other/x.doc", "X"}});
  const std::string folder = DatabaseFolder();
  journal_ = "Journal;1;" + folder + ";2026-12-17T16:54:03.000000000Z\r\n";
  for (const std::string& from : {folder + "..\\x.doc", folder + "Letters\\..\\..\\x.doc", std::string("D:\\x.doc")}) {
    journal_ += "déplacement;1;" + from + ";" + folder + "Letters\\12\\a.doc;1;1970-01-01T00:00:00.000000000Z\r\n";
  }
  journal_ += "dossier;1;;" + folder + "Other;;\r\nfin;1;terminé\r\n";
  // Empties the folder so that the "dossier" line can be undone, which shows that the refused
  // lines do not stop a valid one.
  std::filesystem::remove(Base() / "Other/x.doc");

  Recorder recorder;
  const UndoTotals totals = Undo(recorder);
  EXPECT_EQ(totals.Of(UndoOutcome::kOutside), 3);
  EXPECT_EQ(totals.Of(UndoOutcome::kFolderRemoved), 1);  // the folder inside, empty
  EXPECT_EQ(Snapshot(), (Tree{{"Letters/12/a.doc", "A"}}));
}

}  // namespace
}  // namespace classement::testing
