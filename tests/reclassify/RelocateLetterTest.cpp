// RelocateLetter over the real disk: each case lays out the letters folder and the patient folder
// "12", relocates one row's letter, and compares every file afterwards (exact names and contents).
#include <gtest/gtest.h>

#include <filesystem>

#include "reclassify/Reclassification.h"
#include "tests/reclassify/DiskFixture.h"
#include "tests/reclassify/Fakes.h"
#include "tests/support/CaseName.h"

namespace classement::testing {
namespace {

struct RelocationCase {
  const char* title;
  const char* stored;
  Tree before;  // relative to the database folder; "Letters/12/" is always there
  Tree after;
};

void PrintTo(const RelocationCase& c, std::ostream* os) { *os << c.title; }

class RelocateLetterTest : public DiskFixture,
                           public ::testing::WithParamInterface<RelocationCase> {};

TEST_P(RelocateLetterTest, LeavesTheLetterUnderItsStoredName) {
  const RelocationCase& c = GetParam();
  Tree before = c.before;
  before.emplace("Letters/12/", "");
  Lay(before);
  auto files = NewFiles();
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(*files, dialogs, kDatabaseFolder, "12", c.stored);

  EXPECT_EQ(Snapshot(), c.after);
  EXPECT_TRUE(log.empty()) << log.front();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelocateLetterTest,
    ::testing::Values(
        RelocationCase{"stored name in the letters folder only", "letter.doc",
                       {{"Letters/letter.doc", "L"}},
                       {{"Letters/12/letter.doc", "L"}}},
        RelocationCase{"stored name in both folders: the letters folder's copy wins", "letter.doc",
                       {{"Letters/letter.doc", "L"}, {"Letters/12/letter.doc", "old"}},
                       {{"Letters/12/letter.doc", "L"}}},
        RelocationCase{"patient folder only, other case: nothing changes", "Letter.Doc",
                       {{"Letters/12/LETTER.DOC", "P"}},
                       {{"Letters/12/LETTER.DOC", "P"}}},
        RelocationCase{"stored name in the patient folder beside a derived name", "report.doc",
                       {{"Letters/12/report.doc", "P"}, {"Letters/12/report.HED", "H"}},
                       {{"Letters/12/report.doc", "P"}, {"Letters/12/report.HED", "H"}}},
        RelocationCase{"report.HED in the patient folder takes the stored name", "report.doc",
                       {{"Letters/12/report.HED", "P"}},
                       {{"Letters/12/report.doc", "P"}}},
        RelocationCase{"report.HE in both folders", "report.doc",
                       {{"Letters/report.HE", "L"}, {"Letters/12/report.HE", "P"}},
                       {{"Letters/12/report.doc", "L"}}},
        RelocationCase{"the stored name in the patient folder beats a derived name anywhere",
                       "report.doc",
                       {{"Letters/report.HE", "L"}, {"Letters/12/report.HE", "P"},
                        {"Letters/12/REPORT.DOC", "placed"}},
                       {{"Letters/report.HE", "L"}, {"Letters/12/report.HE", "P"},
                        {"Letters/12/REPORT.DOC", "placed"}}},
        RelocationCase{"report without extension (step 5)", "report.doc",
                       {{"Letters/report", "L"}},
                       {{"Letters/12/report.doc", "L"}}},
        RelocationCase{"two dots: everything after the first dot is replaced", "a.b.rtf",
                       {{"Letters/a.HE", "L"}, {"Letters/a.b.HED", "other"}},
                       {{"Letters/12/a.b.rtf", "L"}, {"Letters/a.b.HED", "other"}}},
        RelocationCase{"two dots, derived name in the patient folder", "a.b.rtf",
                       {{"Letters/12/a.H", "P"}},
                       {{"Letters/12/a.b.rtf", "P"}}},
        RelocationCase{"x.HED stored, found under itself", "x.HED",
                       {{"Letters/x.HED", "L"}},
                       {{"Letters/12/x.HED", "L"}}},
        RelocationCase{"x.HED stored, x.HE found", "x.HED",
                       {{"Letters/x.HE", "L"}, {"Letters/x.H", "other"}},
                       {{"Letters/12/x.HED", "L"}, {"Letters/x.H", "other"}}},
        RelocationCase{"x.hed stored, x.HED on disk: the stored case results", "x.hed",
                       {{"Letters/x.HED", "L"}},
                       {{"Letters/12/x.hed", "L"}}},
        RelocationCase{"the stored case replaces an older copy's case", "Report.Doc",
                       {{"Letters/report.doc", "L"}, {"Letters/12/REPORT.DOC", "old"}},
                       {{"Letters/12/Report.Doc", "L"}}},
        RelocationCase{"memo without dot: HED in the letters folder", "memo",
                       {{"Letters/HED", "L"}, {"Letters/memo.doc", "other"}},
                       {{"Letters/12/memo", "L"}, {"Letters/memo.doc", "other"}}},
        RelocationCase{"memo without dot: H in the patient folder", "memo",
                       {{"Letters/12/H", "P"}},
                       {{"Letters/12/memo", "P"}}},
        RelocationCase{"memo without dot: HE in the letters folder beats H", "memo",
                       {{"Letters/HE", "L"}, {"Letters/H", "other"}},
                       {{"Letters/12/memo", "L"}, {"Letters/H", "other"}}},
        RelocationCase{"report.H beside the found report.HED is never touched", "report.doc",
                       {{"Letters/report.HED", "L"}, {"Letters/report.H", "other"}},
                       {{"Letters/12/report.doc", "L"}, {"Letters/report.H", "other"}}},
        RelocationCase{"an earlier candidate in the patient folder beats a later one", "report.doc",
                       {{"Letters/report.HE", "L"}, {"Letters/12/report.HED", "P"}},
                       {{"Letters/report.HE", "L"}, {"Letters/12/report.doc", "P"}}},
        RelocationCase{"stored name ending in a dot", "report.",
                       {{"Letters/report", "L"}},
                       {{"Letters/12/report", "L"}}},
        RelocationCase{"nothing found: nothing changes", "report.doc",
                       {{"Letters/rapport.doc", "other"}, {"Letters/12/report.txt", "other"}},
                       {{"Letters/rapport.doc", "other"}, {"Letters/12/report.txt", "other"}}},
        RelocationCase{"a folder bearing the stored name is no letter", "report.doc",
                       {{"Letters/report.doc/", ""}, {"Letters/report.HE", "L"}},
                       {{"Letters/report.doc/", ""}, {"Letters/12/report.doc", "L"}}},
        RelocationCase{"empty stored name: nothing is touched", "",
                       {{"Letters/HED", "L"}},
                       {{"Letters/HED", "L"}, {"Letters/12/", ""}}}),
    [](const auto& row) { return ::classement::testing::CaseName(row.param.title); });

// A move that fails: the copy message names the candidate as formed, the letter stays in the
// letters folder, and the older copies that were removed stay removed.
struct FailureCase {
  const char* stored;
  Tree before;
  const char* failing_source;  // Windows path under C:\Base\Letters\ .
  const char* message_candidate;
  Tree after;
};

class RelocationFailureTest : public DiskFixture,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RelocationFailureTest, ShowsTheCopyMessageAndKeepsTheLetter) {
  const FailureCase& c = GetParam();
  Lay(c.before);
  auto disk = NewFiles();
  FaultyFileSystem files(*disk);
  files.FailOn(FsOperation::kMoveFile, std::string(kDatabaseFolder) + "Letters\\" + c.failing_source,
               ErrorCode::kDiskFull, "Espace insuffisant sur le disque.");
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(files, dialogs, kDatabaseFolder, "12", c.stored);

  const std::string expected =
      std::string("Erreur lors de la copie du courrier \"") + c.message_candidate +
      "\" vers le sous-répertoire \"12\". Il vous suffira d'ouvrir ce dossier dans Quorvane SQL "
      "pour effectuer le transfert de ses courriers.\rErreur : Espace insuffisant sur le disque.";
  EXPECT_EQ(dialogs.errors, std::vector<std::string>{expected});
  EXPECT_EQ(Snapshot(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelocationFailureTest,
    ::testing::Values(
        FailureCase{"report.doc",
                    {{"Letters/report.doc", "L"}, {"Letters/12/report.doc", "old"}},
                    "report.doc", "report.doc",
                    {{"Letters/report.doc", "L"}, {"Letters/12/", ""}}},
        FailureCase{"report.doc",
                    {{"Letters/report", "L"}, {"Letters/12/report", "old"}},
                    "report.", "report.",
                    {{"Letters/report", "L"}, {"Letters/12/", ""}}},
        FailureCase{"report.doc",
                    {{"Letters/report.HE", "L"}, {"Letters/12/report.HE", "P"},
                     {"Letters/12/x", "kept"}},
                    "report.HE", "report.HE",
                    {{"Letters/report.HE", "L"}, {"Letters/12/x", "kept"}}}),
    [](const auto& row) { return ::classement::testing::CaseNameAt(row.index, row.param.stored); });

// Deletes and renames that fail are not reported: the letter stays where it was and nothing is
// shown.
struct QuietFailureCase {
  Tree before;
  FsOperation operation;
  const char* failing_path;  // under C:\Base\Letters\ .
  Tree after;
};

class QuietFailureTest : public DiskFixture,
                         public ::testing::WithParamInterface<QuietFailureCase> {};

TEST_P(QuietFailureTest, GoesOnWithoutAMessage) {
  const QuietFailureCase& c = GetParam();
  Lay(c.before);
  auto disk = NewFiles();
  FaultyFileSystem files(*disk);
  files.FailOn(c.operation, std::string(kDatabaseFolder) + "Letters\\" + c.failing_path,
               ErrorCode::kAccessDenied, "Accès refusé.");
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(files, dialogs, kDatabaseFolder, "12", "report.doc");

  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Snapshot(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuietFailureTest,
    ::testing::Values(
        // The rename in the patient folder fails: the letter keeps the candidate's name.
        QuietFailureCase{{{"Letters/12/report.HED", "P"}}, FsOperation::kRenameFile,
                         "12\\report.HED", {{"Letters/12/report.HED", "P"}}},
        // The older copy under the candidate's name cannot be deleted: the move still happens.
        QuietFailureCase{{{"Letters/report.HE", "L"}, {"Letters/12/report.HE", "P"}},
                         FsOperation::kDeleteFile, "12\\report.HE",
                         {{"Letters/12/report.HE", "P"}, {"Letters/12/report.doc", "L"}}}),
    [](const auto& row) { return ::classement::testing::CaseNameAt(row.index, row.param.before.begin()->first); });

// The same file under two names is never moved onto itself nor deleted through its other name.
TEST_F(DiskFixture, APatientFolderLinkedToTheLettersFolderLosesNothing) {
  Lay({{"Letters/report.doc", "L"}, {"Letters/old.HED", "H"}});
  std::filesystem::create_directory_symlink(".", Base() / "Letters" / "12");
  const Tree before = Snapshot();
  auto disk = NewFiles();
  FaultyFileSystem files(*disk);
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(files, dialogs, kDatabaseFolder, "12", "report.doc");

  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(dialogs.errors.empty());
}

// Through a patient folder linked to the letters folder, the older copy under a derived name is the
// letter itself: it is not deleted, and the letter takes its stored name.
TEST_F(DiskFixture, ALinkedPatientFolderKeepsALetterUnderADerivedName) {
  Lay({{"Letters/report.HED", "H"}});
  std::filesystem::create_directory_symlink(".", Base() / "Letters" / "12");
  auto files = NewFiles();
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(*files, dialogs, kDatabaseFolder, "12", "report.doc");

  EXPECT_EQ(Snapshot(), (Tree{{"Letters/12", "-> ."}, {"Letters/report.doc", "H"}}));
  EXPECT_TRUE(dialogs.errors.empty());
}

// A move that fails shows the copy message and deletes the older copy under the stored name, but
// never when that "older copy" is the letter itself under another name.
struct FailedMoveCase {
  const char* name;
  bool folder_link;  // Letters\12 leads back to Letters\; otherwise 12\report.doc is a hard link
  Tree after;
};

void PrintTo(const FailedMoveCase& c, std::ostream* os) { *os << c.name; }

class FailedMoveOntoItselfTest : public DiskFixture, public ::testing::WithParamInterface<FailedMoveCase> {};

TEST_P(FailedMoveOntoItselfTest, DeletesNothing) {
  Lay({{"Letters/report.doc", "L"}});
  if (GetParam().folder_link) {
    std::filesystem::create_directory_symlink(".", Base() / "Letters" / "12");
  } else {
    std::filesystem::create_directory(Base() / "Letters" / "12");
    std::filesystem::create_hard_link(Base() / "Letters" / "report.doc", Base() / "Letters" / "12" / "report.doc");
  }
  auto disk = NewFiles();
  FaultyFileSystem files(*disk);
  files.FailOn(FsOperation::kMoveFile, "", ErrorCode::kAccessDenied, "Accès refusé.");
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(files, dialogs, kDatabaseFolder, "12", "report.doc");

  EXPECT_EQ(Snapshot(), GetParam().after);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_NE(dialogs.errors[0].find("Accès refusé."), std::string::npos) << dialogs.errors[0];
  EXPECT_TRUE(files.CallsOf(FsOperation::kDeleteFile).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Links, FailedMoveOntoItselfTest,
    ::testing::Values(FailedMoveCase{"PatientFolderLinkedToTheLettersFolder", true,
                                     {{"Letters/12", "-> ."}, {"Letters/report.doc", "L"}}},
                      FailedMoveCase{"HardLinkInThePatientFolder", false,
                                     {{"Letters/12/report.doc", "L"}, {"Letters/report.doc", "L"}}}),
    [](const ::testing::TestParamInfo<FailedMoveCase>& row) { return std::string(row.param.name); });

TEST_F(DiskFixture, AHardLinkInThePatientFolderKeepsTheLetter) {
  Lay({{"Letters/report.doc", "L"}, {"Letters/12/", ""}});
  std::filesystem::create_hard_link(Base() / "Letters" / "report.doc",
                                    Base() / "Letters" / "12" / "report.doc");
  auto files = NewFiles();
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(*files, dialogs, kDatabaseFolder, "12", "report.doc");

  const Tree after = Snapshot();
  ASSERT_EQ(after.count("Letters/12/report.doc"), 1u);
  EXPECT_EQ(after.at("Letters/12/report.doc"), "L");
  EXPECT_TRUE(dialogs.errors.empty());
}

// Rows whose patient id or stored name could lead outside the patient folder touch nothing at all.
struct HostileCase {
  std::string patient_id;
  std::string stored;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << "patient \"" << c.patient_id << "\", file \"" << c.stored << "\"";
}

class HostileNameTest : public DiskFixture, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileNameTest, TouchesNothing) {
  // Bait under every name a hostile row might reach.
  Lay({{"Letters/report.doc", "L"}, {"Letters/report.HED", "H"}, {"Letters/HED", "bare"},
       {"Letters/12/", ""}, {"report.doc", "base"}, {"Letters/x/report.doc", "x"},
       {"Letters/CON/report.doc", "device"}});
  const Tree before = Snapshot();
  auto disk = NewFiles();
  FaultyFileSystem files(*disk);
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(files, dialogs, kDatabaseFolder, GetParam().patient_id, GetParam().stored);

  EXPECT_EQ(Changes(files), Log{});
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileNameTest,
    ::testing::Values(
        HostileCase{"", "report.doc"}, HostileCase{"..", "report.doc"},
        HostileCase{".", "report.doc"}, HostileCase{"...", "report.doc"},
        HostileCase{"12\\..\\..", "report.doc"}, HostileCase{"..\\..", "report.doc"},
        HostileCase{"x/../..", "report.doc"}, HostileCase{"C:", "report.doc"},
        HostileCase{"C:\\Base", "report.doc"}, HostileCase{"\\\\srv\\share", "report.doc"},
        HostileCase{"CON", "report.doc"}, HostileCase{"nul", "report.doc"},
        HostileCase{"COM1", "report.doc"}, HostileCase{"12 ", "report.doc"},
        HostileCase{"12.", "report.doc"}, HostileCase{"   ", "report.doc"},
        HostileCase{"1\t2", "report.doc"}, HostileCase{std::string(300, '1'), "report.doc"},
        HostileCase{"12", "..\\report.doc"}, HostileCase{"12", "..\\..\\report.doc"},
        HostileCase{"12", "../report.doc"}, HostileCase{"12", "x\\report.doc"},
        HostileCase{"12", "C:report.doc"}, HostileCase{"12", "NUL.doc"},
        HostileCase{"12", "con"}, HostileCase{"12", "report.doc "},
        HostileCase{"12", "report.doc\r"}, HostileCase{"12", ".."}, HostileCase{"12", ". ."},
        HostileCase{"12", ""}, HostileCase{"12", std::string(300, 'r') + ".doc"},
        HostileCase{"12", "report.doc.."}, HostileCase{"12", "*.doc"}),
    [](const auto& row) { return ::classement::testing::CaseNameAt(row.index, "patient " + row.param.patient_id + " file " + row.param.stored); });

}  // namespace
}  // namespace classement::testing
