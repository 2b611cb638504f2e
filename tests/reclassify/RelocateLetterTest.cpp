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

// The run's set-aside folder in these tests, and where its patient "12" files lie in a snapshot.
constexpr const char* kAside = "C:\\Base\\Courriers mis de côté\\T\\";
#define ASIDE "Courriers mis de côté/T/12/"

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

  RelocateLetter(*files, dialogs, DatabaseFolder(), "12", c.stored, At(kAside));

  EXPECT_EQ(Snapshot(), c.after);
  EXPECT_TRUE(log.empty()) << log.front();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelocateLetterTest,
    ::testing::Values(
        RelocationCase{"stored name in the letters folder only", "letter.doc",
                       {{"Letters/letter.doc", "L"}},
                       {{"Letters/12/letter.doc", "L"}}},
        RelocationCase{"stored name in both folders: the letters folder's copy wins, the other is set aside",
                       "letter.doc",
                       {{"Letters/letter.doc", "L"}, {"Letters/12/letter.doc", "old"}},
                       {{"Letters/12/letter.doc", "L"}, {ASIDE "letter.doc", "old"}}},
        RelocationCase{"stored name in both folders with the same bytes: one copy stays", "letter.doc",
                       {{"Letters/letter.doc", "L"}, {"Letters/12/letter.doc", "L"}},
                       {{"Letters/12/letter.doc", "L"}}},
        RelocationCase{"another letter under a derived name in the patient folder is set aside", "R.doc",
                       {{"Letters/R.HED", "row 2"}, {"Letters/12/R.HED", "row 1"}},
                       {{"Letters/12/R.doc", "row 2"}, {ASIDE "R.HED", "row 1"}}},
        RelocationCase{"a set-aside name already taken gets a number", "letter.doc",
                       {{"Letters/letter.doc", "L"}, {"Letters/12/letter.doc", "old"},
                        {ASIDE "letter.doc", "older"}},
                       {{"Letters/12/letter.doc", "L"}, {ASIDE "letter.doc", "older"},
                        {ASIDE "letter (2).doc", "old"}}},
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
                       {{"Letters/12/report.doc", "L"}, {ASIDE "report.HE", "P"}}},
        RelocationCase{"report.HE in both folders with the same bytes", "report.doc",
                       {{"Letters/report.HE", "L"}, {"Letters/12/report.HE", "L"}},
                       {{"Letters/12/report.doc", "L"}}},
        RelocationCase{"a letter named like a temporary file is filed", "~classement-ab12CD.tmp",
                       {{"Letters/~classement-ab12CD.tmp", "L"}},
                       {{"Letters/12/~classement-ab12CD.tmp", "L"}}},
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
                       {{"Letters/12/Report.Doc", "L"}, {ASIDE "Report.Doc", "old"}}},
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
  files.FailOn(FsOperation::kMoveFile, DatabaseFolder() + "Letters\\" + c.failing_source,
               ErrorCode::kDiskFull, "Espace insuffisant sur le disque.");
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(files, dialogs, DatabaseFolder(), "12", c.stored, At(kAside));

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
                    {{"Letters/report.doc", "L"}, {"Letters/12/", ""}, {ASIDE "report.doc", "old"}}},
        // The move did not write the identical copy under the stored name: it stays.
        FailureCase{"report.doc",
                    {{"Letters/report.doc", "L"}, {"Letters/12/report.doc", "L"}},
                    "report.doc", "report.doc",
                    {{"Letters/report.doc", "L"}, {"Letters/12/report.doc", "L"}}},
        FailureCase{"report.doc",
                    {{"Letters/report", "L"}, {"Letters/12/report", "old"}},
                    "report.", "report.",
                    {{"Letters/report", "L"}, {"Letters/12/", ""}, {ASIDE "report", "old"}}},
        FailureCase{"report.doc",
                    {{"Letters/report.HE", "L"}, {"Letters/12/report.HE", "P"},
                     {"Letters/12/x", "kept"}},
                    "report.HE", "report.HE",
                    {{"Letters/report.HE", "L"}, {"Letters/12/x", "kept"}, {ASIDE "report.HE", "P"}}}),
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
  files.FailOn(c.operation, DatabaseFolder() + "Letters\\" + c.failing_path,
               ErrorCode::kAccessDenied, "Accès refusé.");
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(files, dialogs, DatabaseFolder(), "12", "report.doc", At(kAside));

  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Snapshot(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuietFailureTest,
    ::testing::Values(
        // The rename in the patient folder fails: the letter keeps the candidate's name.
        QuietFailureCase{{{"Letters/12/report.HED", "P"}}, FsOperation::kRenameFile,
                         "12\\report.HED", {{"Letters/12/report.HED", "P"}}},
        // The identical older copy under the candidate's name cannot be deleted: the move still
        // happens.
        QuietFailureCase{{{"Letters/report.HE", "L"}, {"Letters/12/report.HE", "L"}},
                         FsOperation::kDeleteFile, "12\\report.HE",
                         {{"Letters/12/report.HE", "L"}, {"Letters/12/report.doc", "L"}}},
        // A different file under the candidate's name cannot be set aside: it stays, and the move
        // to the stored name still happens.
        QuietFailureCase{{{"Letters/report.HE", "L"}, {"Letters/12/report.HE", "P"}},
                         FsOperation::kMoveFile, "12\\report.HE",
                         {{"Letters/12/report.HE", "P"}, {"Letters/12/report.doc", "L"}, {ASIDE, ""}}}),
    [](const auto& row) { return ::classement::testing::CaseNameAt(row.index, row.param.before.begin()->first); });

// The same file under two names is never moved onto itself nor deleted through its other name.
TEST_F(DiskFixture, APatientFolderLinkedToTheLettersFolderLosesNothing) {
  Lay({{"Letters/report.doc", "L"}, {"Letters/old.HED", "H"}});
  std::string why;
  if (!LinkPatientFolderToLetters(why)) GTEST_SKIP() << "no folder link on this system: " << why;
  const Tree before = Snapshot();
  auto disk = NewFiles();
  FaultyFileSystem files(*disk);
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(files, dialogs, DatabaseFolder(), "12", "report.doc", At(kAside));

  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(dialogs.errors.empty());
}

// Through a patient folder linked to the letters folder, the older copy under a derived name is the
// letter itself: it is not deleted, and the letter takes its stored name.
TEST_F(DiskFixture, ALinkedPatientFolderKeepsALetterUnderADerivedName) {
  Lay({{"Letters/report.HED", "H"}});
  std::string why;
  if (!LinkPatientFolderToLetters(why)) GTEST_SKIP() << "no folder link on this system: " << why;
  auto files = NewFiles();
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(*files, dialogs, DatabaseFolder(), "12", "report.doc", At(kAside));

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
    std::string why;
    if (!LinkPatientFolderToLetters(why)) GTEST_SKIP() << "no folder link on this system: " << why;
  } else {
    std::filesystem::create_directory(Base() / "Letters" / "12");
    std::filesystem::create_hard_link(Base() / "Letters" / "report.doc", Base() / "Letters" / "12" / "report.doc");
  }
  auto disk = NewFiles();
  FaultyFileSystem files(*disk);
  files.FailOn(FsOperation::kMoveFile, "", ErrorCode::kAccessDenied, "Accès refusé.");
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(files, dialogs, DatabaseFolder(), "12", "report.doc", At(kAside));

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

  RelocateLetter(*files, dialogs, DatabaseFolder(), "12", "report.doc", At(kAside));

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
  // Bait under every name a hostile row might reach. A folder named CON is a device name on
  // Windows, where no such folder can be made: that bait is laid on Linux only.
  Lay({{"Letters/report.doc", "L"}, {"Letters/report.HED", "H"}, {"Letters/HED", "bare"},
       {"Letters/12/", ""}, {"report.doc", "base"}, {"Letters/x/report.doc", "x"}});
#ifndef _WIN32
  Lay({{"Letters/CON/report.doc", "device"}});
#endif
  const Tree before = Snapshot();
  auto disk = NewFiles();
  FaultyFileSystem files(*disk);
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(files, dialogs, DatabaseFolder(), GetParam().patient_id, GetParam().stored, At(kAside));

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


// Every file set aside is named to the dialogs (the headless transcript), from where to where.
TEST_F(DiskFixture, EachFileSetAsideIsNamed) {
  Lay({{"Letters/R.HED", "row 2"}, {"Letters/12/R.HED", "row 1"}, {"Letters/12/R.doc", "older"}});
  auto disk = NewFiles();
  FaultyFileSystem files(*disk);
  // The stored name is not seen at first: the letter is found under a derived name in the letters
  // folder while both names are taken in the patient folder.
  files.FailOn(FsOperation::kFileExists, At("C:\\Base\\Letters\\12\\R.doc"), ErrorCode::kNotFound, "", 1);
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(files, dialogs, DatabaseFolder(), "12", "R.doc", At(kAside));

  EXPECT_EQ(Snapshot(), (Tree{{"Letters/12/R.doc", "row 2"}, {ASIDE "R.HED", "row 1"}, {ASIDE "R.doc", "older"}}));
  EXPECT_EQ(Plain(dialogs.set_aside),
            (std::vector<std::string>{
                "C:\\Base\\Letters\\12\\R.HED -> C:\\Base\\Courriers mis de côté\\T\\12\\R.HED",
                "C:\\Base\\Letters\\12\\R.doc -> C:\\Base\\Courriers mis de côté\\T\\12\\R.doc"}));
  EXPECT_TRUE(dialogs.errors.empty());
}

// In the patient folder, a file under the stored name that the letter under a derived name is to
// replace: deleted only when it holds the same bytes, else set aside; when it cannot be set aside
// the letter keeps its name and nothing is shown.
struct PatientFolderCase {
  const char* title;
  const char* in_the_way;  // the content of 12\report.doc
  bool aside_fails;
  Tree after;
};

void PrintTo(const PatientFolderCase& c, std::ostream* os) { *os << c.title; }

class PatientFolderRenameTest : public DiskFixture, public ::testing::WithParamInterface<PatientFolderCase> {};

TEST_P(PatientFolderRenameTest, DestroysNothing) {
  const PatientFolderCase& c = GetParam();
  Lay({{"Letters/12/report.HED", "P"}, {"Letters/12/report.doc", c.in_the_way}});
  auto disk = NewFiles();
  FaultyFileSystem files(*disk);
  // Found under report.HED: the stored name is not seen at the first look.
  files.FailOn(FsOperation::kFileExists, At("C:\\Base\\Letters\\12\\report.doc"), ErrorCode::kNotFound, "", 1);
  if (c.aside_fails) {
    files.FailOn(FsOperation::kMoveFile, At("C:\\Base\\Letters\\12\\report.doc"), ErrorCode::kAccessDenied, "Accès refusé.");
  }
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(files, dialogs, DatabaseFolder(), "12", "report.doc", At(kAside));

  EXPECT_EQ(Snapshot(), c.after);
  EXPECT_TRUE(dialogs.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatientFolderRenameTest,
    ::testing::Values(
        PatientFolderCase{"SameBytes", "P", false, {{"Letters/12/report.doc", "P"}}},
        PatientFolderCase{"OtherBytes", "other", false,
                          {{"Letters/12/report.doc", "P"}, {ASIDE "report.doc", "other"}}},
        PatientFolderCase{"OtherBytesThatCannotBeSetAside", "other", true,
                          {{"Letters/12/report.HED", "P"}, {"Letters/12/report.doc", "other"}, {ASIDE, ""}}}),
    [](const auto& row) { return std::string(row.param.title); });

// A different file under the stored name that cannot be set aside: the letter is not moved over it,
// and the copy message says why.
TEST_F(DiskFixture, AFileThatCannotBeSetAsideIsNotReplaced) {
  Lay({{"Letters/report.doc", "L"}, {"Letters/12/report.doc", "other"}});
  auto disk = NewFiles();
  FaultyFileSystem files(*disk);
  files.FailOn(FsOperation::kMoveFile, At("C:\\Base\\Letters\\12\\report.doc"), ErrorCode::kAccessDenied, "Accès refusé.");
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(files, dialogs, DatabaseFolder(), "12", "report.doc", At(kAside));

  EXPECT_EQ(Snapshot(), (Tree{{"Letters/report.doc", "L"}, {"Letters/12/report.doc", "other"}, {ASIDE, ""}}));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_TRUE(dialogs.errors[0].starts_with("Erreur lors de la copie du courrier \"report.doc\""));
  EXPECT_NE(dialogs.errors[0].find("n'a pas pu être mis de côté : Accès refusé."), std::string::npos)
      << dialogs.errors[0];
  EXPECT_TRUE(dialogs.set_aside.empty());
}

// Another run places the letter while this one is moving it: this move fails, the source is gone
// and the target holds the letter. That counts as placed: no message, and the letter stays.
class OtherRunPlacesIt final : public FaultyFileSystem {
 public:
  using FaultyFileSystem::FaultyFileSystem;
  FileSystem* real = nullptr;
  Status MoveFile(const std::string& from, const std::string& to) override {
    if (from.find("\\Letters\\12\\") == std::string::npos) {
      (void)real->MoveFile(from, to);  // the other run's move
      return Status::Failure(ErrorCode::kNotFound, "déplacement", "Le fichier ou le dossier n'existe pas.");
    }
    return FaultyFileSystem::MoveFile(from, to);
  }
};

TEST_F(DiskFixture, ALetterPlacedByAnotherRunMeanwhileCountsAsPlaced) {
  Lay({{"Letters/report.doc", "L"}, {"Letters/12/", ""}});
  auto disk = NewFiles();
  OtherRunPlacesIt files(*disk);
  files.real = disk.get();
  Log log;
  LoggingDialogs dialogs(log);

  RelocateLetter(files, dialogs, DatabaseFolder(), "12", "report.doc", At(kAside));

  EXPECT_EQ(Snapshot(), (Tree{{"Letters/12/report.doc", "L"}}));
  EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
}

}  // namespace
}  // namespace classement::testing
