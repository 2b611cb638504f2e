// The run over an in-memory LETTERS result, logging windows and dialogs, and the real disk.
#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "reclassify/Reclassification.h"
#include "tests/reclassify/DiskFixture.h"
#include "tests/reclassify/Fakes.h"

namespace classement::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;
// Each test row lists its values in this order. The ending-error cases spell two of the names
// Patients_ID and FileName, so the tests as a whole count on a column lookup that ignores case.
const std::vector<std::string> kColumns = {"LETTERS_ID", "PATIENTS_ID", "filename", "Subject"};

// The completion message as the shared log holds it: the kind of dialog, a space, then the text
// shown.
constexpr const char* kDone =
    "information La modification des courriers est terminée. Le programme va être fermé.";
// The middle of both row error messages. It follows the quoted folder or letter directly, hence
// the leading full stop, and the system's own description of the failure is appended after "Erreur
// : ".
constexpr const char* kAdvice =
    ". Il vous suffira d'ouvrir ce dossier dans Quorvane SQL pour effectuer le transfert de ses "
    "courriers.\rErreur : ";

// Each test lays out a tree, runs over fake rows, then checks three views of the result: the
// ordered log of window and dialog calls, the changes asked of the file system, and the tree left
// on the disk.
class RunTest : public DiskFixture {
 protected:
  // Runs over the rows with the database folder caption given; the log holds every call.
  void Run(FakeQuery& query, const std::string& caption = "C:\\Base") {
    // Built anew for each run, and in this order, since the recording layer wraps the real disk
    // and the window is given the caption the run will start from.
    disk_ = NewFiles();
    files_ = std::make_unique<FaultyFileSystem>(*disk_);
    main_ = std::make_unique<LoggingMainWindow>(log_, At(caption));
    // The trailing components are left out, so these runs keep no journal.
    RunComponents components{*main_, progress_, dialogs_, *files_, query};
    RunReclassification(components);
  }

  // One log shared by the window, the progress display and the dialogs, so a test can check the
  // order of calls across all three. It is declared first because the next members take it when
  // they are constructed.
  Log log_;
  LoggingProgressWindow progress_{log_};
  LoggingDialogs dialogs_{log_};
  // Declared before files_, which is built over it, so that it is destroyed after it.
  std::unique_ptr<FileSystem> disk_;
  std::unique_ptr<FaultyFileSystem> files_;
  std::unique_ptr<LoggingMainWindow> main_;
};

// Two rows cover both folder cases and both name cases: 12 has to be made while 7 is already
// there, and a.doc is found as stored while b.doc exists only as b.HED.
TEST_F(RunTest, WalksEveryRowInOrderAndCloses) {
  Lay({{"Letters/a.doc", "A"}, {"Letters/b.HED", "B"}, {"Letters/7/", ""}});
  FakeQuery query(kColumns, Rows{{"1234", "12", "a.doc", "x"}, {"88", "7", "b.doc", "y"}});

  Run(query);

  // The maximum and position 0 are set before the bar appears; then each row gives a status, a
  // position and a message pump. The status carries LETTERS_ID and the rank, so the first row,
  // with id 1234, reads "n°1234 (1/2)". The windows are restored before the completion message,
  // and closing comes last.
  const Log expected = {
      "disable", "hourglass", "source C:\\Base\\",
      "status Recherche des courriers créés...", "bar hidden", "progress shown", "process",
      "animate", "max 2", "position 0", "bar shown", "process",
      "status Gestion du courrier n°1234 (1/2)", "position 1", "process",
      "status Gestion du courrier n°88 (2/2)", "position 2", "process",
      "progress hidden", "still", "cursor", "enable", "process", kDone, "close"};
  EXPECT_EQ(Plain(log_), expected);
  // The caption was given without its final backslash; the run puts it in.
  EXPECT_EQ(Plain(main_->SourceCaption()), "C:\\Base\\");
  EXPECT_EQ(query.sql, std::vector<std::string>{"SELECT * FROM LETTERS"});
  EXPECT_EQ(query.close_calls, 1);
  // No mkdir for 7, which exists, and the .HED file takes its stored name in the same move that
  // files it.
  EXPECT_EQ(Plain(Changes(*files_)),
            (Log{"mkdir C:\\Base\\Letters\\12",
                 "move C:\\Base\\Letters\\a.doc -> C:\\Base\\Letters\\12\\a.doc",
                 "move C:\\Base\\Letters\\b.HED -> C:\\Base\\Letters\\7\\b.doc"}));
  EXPECT_EQ(Snapshot(), (Tree{{"Letters/12/a.doc", "A"}, {"Letters/7/b.doc", "B"}}));
}

TEST_F(RunTest, AnEmptyTableCreatesNothingAndSaysSo) {
  Lay({{"Letters/", ""}});
  FakeQuery query(kColumns, Rows{});

  // This caption already ends with a backslash, and the log below shows that a second one is not
  // added.
  Run(query, "C:\\Base\\");

  // With no rows there is no maximum, position or bar, and the closing message differs from the
  // usual one.
  const Log expected = {
      "disable", "hourglass", "source C:\\Base\\",
      "status Recherche des courriers créés...", "bar hidden", "progress shown", "process",
      "enable", "progress hidden", "process",
      "information Aucun enregistrement a corriger n'a été trouvé. Le programme va être fermé.",
      "close"};
  EXPECT_EQ(Plain(log_), expected);
  EXPECT_EQ(query.close_calls, 1);
  EXPECT_TRUE(Changes(*files_).empty());
  // An empty folder appears in the snapshot with a trailing slash; one that holds files is seen
  // only through their paths.
  EXPECT_EQ(Snapshot(), (Tree{{"Letters/", ""}}));
}

// One row is a table to run, not an empty one.
TEST_F(RunTest, ATableOfOneRowIsRun) {
  Lay({{"Letters/a.doc", "A"}});
  FakeQuery query(kColumns, Rows{{"5", "12", "a.doc", ""}});

  Run(query);

  const Log expected = {
      "disable", "hourglass", "source C:\\Base\\",
      "status Recherche des courriers créés...", "bar hidden", "progress shown", "process",
      "animate", "max 1", "position 0", "bar shown", "process",
      "status Gestion du courrier n°5 (1/1)", "position 1", "process",
      "progress hidden", "still", "cursor", "enable", "process", kDone, "close"};
  EXPECT_EQ(Plain(log_), expected);
  EXPECT_EQ(Snapshot(), (Tree{{"Letters/12/a.doc", "A"}}));
}

TEST_F(RunTest, TheSecondRowOfAPatientFindsItsFolder) {
  Lay({{"Letters/a.doc", "A"}, {"Letters/b.doc", "B"}, {"Letters/9/", ""},
       {"Letters/c.doc", "C"}});
  FakeQuery query(kColumns, Rows{{"1", "12", "a.doc", ""}, {"2", "12", "b.doc", ""},
                                 {"3", "9", "c.doc", ""}});

  Run(query);

  // Row 1 makes folder 12, row 2 finds it, and row 3 uses folder 9 laid beforehand, so three rows
  // give exactly one mkdir.
  const Log changes = Changes(*files_);
  EXPECT_EQ(std::count_if(changes.begin(), changes.end(),
                          [](const std::string& c) { return c.starts_with("mkdir"); }),
            1);
  EXPECT_EQ(Snapshot(), (Tree{{"Letters/12/a.doc", "A"}, {"Letters/12/b.doc", "B"},
                              {"Letters/9/c.doc", "C"}}));
  EXPECT_EQ(log_.back(), "close");
}

// Folder creations that fail: each row shows its own folder message and is skipped; the run ends
// normally.
TEST_F(RunTest, AMissingLettersFolderFailsEveryRowAlone) {
  // The base folder exists but Letters does not, and creating Letters\12 does not create its
  // missing parent.
  Lay({{"a.doc", "A"}});
  FakeQuery query(kColumns, Rows{{"1", "12", "a.doc", ""}, {"2", "13", "a.doc", ""}});
  // The same creation is tried directly first, to learn the system's wording instead of fixing it
  // in the test. It fails, so it leaves nothing behind for the run to find.
  const std::string description =
      Plain(NewFiles()->CreateFolder(At("C:\\Base\\Letters\\12")).description());  // what the disk says
  ASSERT_FALSE(description.empty());

  Run(query);

  EXPECT_EQ(Plain(dialogs_.errors),
            (std::vector<std::string>{
                "Erreur lors de la création du répertoire \"C:\\Base\\Letters\\12\"" +
                    std::string(kAdvice) + description,
                "Erreur lors de la création du répertoire \"C:\\Base\\Letters\\13\"" +
                    std::string(kAdvice) + description}));
  // The last entry is "close", so the completion message is the one before it, even when every row
  // failed.
  EXPECT_EQ(log_[log_.size() - 2], kDone);
  EXPECT_EQ(Snapshot(), (Tree{{"a.doc", "A"}}));
}

// A plain file named 12 stands where the first patient's folder should go. Its row is skipped with
// the letter left in place, and the row for 13 is still filed.
TEST_F(RunTest, AFileBearingThePatientFolderNameSkipsTheRow) {
  Lay({{"Letters/12", "not a folder"}, {"Letters/a.doc", "A"}, {"Letters/b.doc", "B"}});
  FakeQuery query(kColumns, Rows{{"1", "12", "a.doc", ""}, {"2", "13", "b.doc", ""}});

  Run(query);

  ASSERT_EQ(dialogs_.errors.size(), 1u);
  // Only the part before the system's description is compared word for word; the next check asks
  // merely that something follows it.
  EXPECT_TRUE(Plain(dialogs_.errors[0]).starts_with(
      "Erreur lors de la création du répertoire \"C:\\Base\\Letters\\12\"" + std::string(kAdvice)))
      << dialogs_.errors[0];
  EXPECT_GT(dialogs_.errors[0].size(),
            ("Erreur lors de la création du répertoire \"C:\\Base\\Letters\\12\"" +
             std::string(kAdvice)).size());
  EXPECT_EQ(Snapshot(), (Tree{{"Letters/12", "not a folder"}, {"Letters/a.doc", "A"},
                              {"Letters/13/b.doc", "B"}}));
  EXPECT_EQ(log_.back(), "close");
}

TEST_F(RunTest, AFailedMoveShowsTheCopyMessageAndGoesOn) {
  // The row stores a.doc but the disk holds a.HE, and the error message expected below names the
  // file found, not the stored name.
  Lay({{"Letters/a.HE", "A"}, {"Letters/b.doc", "B"}});
  FakeQuery query(kColumns, Rows{{"1", "12", "a.doc", ""}, {"2", "12", "b.doc", ""}});
  disk_ = nullptr;
  // Fail the first row's move; the second row still moves.
  auto disk = NewFiles();
  // Run() makes its own file system, so this test builds the components itself in order to set the
  // failure before the run starts.
  FaultyFileSystem files(*disk);
  // The failure is tied to this operation and this source path, so making folder 12 and moving
  // b.doc both succeed.
  files.FailOn(FsOperation::kMoveFile, At("C:\\Base\\Letters\\a.HE"), ErrorCode::kDiskFull,
               "Espace insuffisant sur le disque.");
  LoggingMainWindow main(log_, At("C:\\Base"));
  RunReclassification(RunComponents{main, progress_, dialogs_, files, query});

  EXPECT_EQ(Plain(dialogs_.errors),
            std::vector<std::string>{"Erreur lors de la copie du courrier \"a.HE\" vers le "
                                     "sous-répertoire \"12\"" + std::string(kAdvice) +
                                     "Espace insuffisant sur le disque."});
  EXPECT_EQ(Snapshot(), (Tree{{"Letters/a.HE", "A"}, {"Letters/12/b.doc", "B"}}));
  EXPECT_EQ(log_[log_.size() - 2], kDone);
}

TEST_F(RunTest, RowsWithHostilePatientIdsAreLeftAloneSilently) {
  Lay({{"Letters/a.doc", "A"}, {"Letters/b.doc", "B"}, {"Letters/c.doc", "C"}});
  // An empty id would lead to Letters itself and ".." to its parent, so neither names a patient
  // folder. Both rows are passed over without a dialog or a change on the disk, and the third is
  // filed as usual.
  FakeQuery query(kColumns, Rows{{"1", "", "a.doc", ""}, {"2", "..", "b.doc", ""},
                                 {"3", "12", "c.doc", ""}});

  Run(query);

  EXPECT_TRUE(dialogs_.errors.empty());
  EXPECT_EQ(Plain(Changes(*files_)),
            (Log{"mkdir C:\\Base\\Letters\\12",
                 "move C:\\Base\\Letters\\c.doc -> C:\\Base\\Letters\\12\\c.doc"}));
  EXPECT_EQ(Snapshot(), (Tree{{"Letters/a.doc", "A"}, {"Letters/b.doc", "B"},
                              {"Letters/12/c.doc", "C"}}));
}

// Errors that end the run: the windows come back usable and the error goes on to the caller.
struct EndingErrorCase {
  const char* title;
  // The columns the query offers; the test removes the matching values from its rows.
  std::vector<std::string> columns;
  std::optional<std::string> fail_open;
  // Counted from zero: 0 makes the step on from the first row fail, when that row's letter has
  // already been moved.
  std::optional<std::size_t> fail_next_at_row;
  const char* message;
  // The disk after the error. Work done before it stays: without FileName, folder 12 has been made
  // and remains empty.
  Tree after;
};

// googletest finds this by argument-dependent lookup and prints the title for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const EndingErrorCase& c, std::ostream* os) { *os << c.title; }

// The parameter interface is added to the existing fixture, which already brings the test base
// class. The leading :: is needed because this code sits in a namespace that is itself called
// testing.
class RunEndingErrorTest : public RunTest, public ::testing::WithParamInterface<EndingErrorCase> {};

TEST_P(RunEndingErrorTest, GivesTheWindowsBackAndRethrows) {
  const EndingErrorCase& c = GetParam();
  Lay({{"Letters/a.doc", "A"}, {"Letters/b.doc", "B"}});
  std::vector<std::vector<std::string>> rows = {{"1", "12", "a.doc"}, {"2", "13", "b.doc"}};
  // Drop the values of the columns this case lacks.
  std::vector<std::vector<std::string>> kept_rows(rows.size());
  // In the order of the row values above, and spelt exactly as in the cases, since std::find
  // compares case.
  const std::vector<std::string> all = {"LETTERS_ID", "Patients_ID", "FileName"};
  // Copies column by column: without Patients_ID, the first row becomes {"1", "a.doc"}, still
  // aligned with c.columns.
  for (std::size_t col = 0; col < all.size(); ++col) {
    if (std::find(c.columns.begin(), c.columns.end(), all[col]) == c.columns.end()) continue;
    for (std::size_t r = 0; r < rows.size(); ++r) kept_rows[r].push_back(rows[r][col]);
  }
  FakeQuery query(c.columns, kept_rows);
  query.fail_open = c.fail_open;
  query.fail_next_at_row = c.fail_next_at_row;

  // Caught by hand so that the message can be compared; an exception of another type escapes and
  // fails the test.
  try {
    Run(query);
    FAIL() << "no error";
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(std::string(error.what()), c.message);
  }

  // The fixture owns the window and outlives the exception, so its state can be read here. It must
  // be usable again yet still open, with neither a row error nor the completion message shown.
  EXPECT_TRUE(main_->enabled);
  EXPECT_FALSE(main_->busy);
  EXPECT_FALSE(main_->animating);
  EXPECT_FALSE(progress_.shown);
  EXPECT_FALSE(main_->closed);
  EXPECT_TRUE(dialogs_.errors.empty());
  EXPECT_EQ(std::count(log_.begin(), log_.end(), std::string(kDone)), 0);
  EXPECT_EQ(Snapshot(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunEndingErrorTest,
    ::testing::Values(
        EndingErrorCase{"query fails to open", {"LETTERS_ID", "Patients_ID", "FileName"},
                        "Table LETTERS introuvable", std::nullopt, "Table LETTERS introuvable",
                        {{"Letters/a.doc", "A"}, {"Letters/b.doc", "B"}}},
        EndingErrorCase{"no LETTERS_ID column", {"Patients_ID", "FileName"}, std::nullopt,
                        std::nullopt, "Champ 'LETTERS_ID' introuvable",
                        {{"Letters/a.doc", "A"}, {"Letters/b.doc", "B"}}},
        EndingErrorCase{"no Patients_ID column", {"LETTERS_ID", "FileName"}, std::nullopt,
                        std::nullopt, "Champ 'Patients_ID' introuvable",
                        {{"Letters/a.doc", "A"}, {"Letters/b.doc", "B"}}},
        // The folder is made before the stored name is read, as the row's steps go.
        EndingErrorCase{"no FileName column", {"LETTERS_ID", "Patients_ID"}, std::nullopt,
                        std::nullopt, "Champ 'FileName' introuvable",
                        {{"Letters/a.doc", "A"}, {"Letters/b.doc", "B"}, {"Letters/12/", ""}}},
        EndingErrorCase{"engine fails moving on", {"LETTERS_ID", "Patients_ID", "FileName"},
                        std::nullopt, 0, "Lecture impossible",
                        {{"Letters/12/a.doc", "A"}, {"Letters/b.doc", "B"}}}),
    [](const ::testing::TestParamInfo<EndingErrorCase>& param) {
      // Test names may hold only letters, digits and underscores, so the index is used in place of
      // the titles, which contain spaces.
      return "case" + std::to_string(param.index);
    });

}  // namespace
}  // namespace classement::testing
