// The run's journal: every operation the run makes, noted before it, and the intentions of each
// batch of rows on the disk before any of their letters moves.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/Platform.h"
#include "reclassify/Reclassification.h"
#include "reclassify/RunJournal.h"
#include "tests/reclassify/DiskFixture.h"
#include "tests/reclassify/Fakes.h"

namespace classement::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;
const std::vector<std::string> kColumns = {"LETTERS_ID", "PATIENTS_ID", "filename", "Subject"};

TEST(JournalTime, IsUtcToTheNanosecond) {
  EXPECT_EQ(UtcTimeText(0), "1970-01-01T00:00:00.000000000Z");
  EXPECT_EQ(UtcTimeText(1797526443123456789LL), "2026-12-17T16:54:03.123456789Z");
  EXPECT_EQ(UtcTimeText(-1), "1969-12-31T23:59:59.999999999Z");
  EXPECT_EQ(UtcTimeText(951782400LL * 1000000000), "2000-02-29T00:00:00.000000000Z");  // a leap day
  EXPECT_EQ(UtcTimeText(-86400LL * 365 * 1000000000), "1969-01-01T00:00:00.000000000Z");
}

// What reached the file, append by append, and where the syncs fell.
struct JournalFileState {
  std::string bytes;
  std::vector<std::size_t> synced_at;  // the file's size at each sync
  int fail_with = 0;
};

class JournalFile final : public AppendFile {
 public:
  explicit JournalFile(JournalFileState& state) : state_(state) {}
  int Append(std::string_view bytes) override {
    if (state_.fail_with != 0) return state_.fail_with;
    state_.bytes.append(bytes);
    return 0;
  }
  int Sync() override {
    if (state_.fail_with != 0) return state_.fail_with;
    state_.synced_at.push_back(state_.bytes.size());
    return 0;
  }

 private:
  JournalFileState& state_;
};

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ';')) fields.push_back(field);
  if (!line.empty() && line.back() == ';') fields.emplace_back();
  return fields;
}

class JournalRunTest : public DiskFixture {
 protected:
  void Run(FakeQuery& query) {
    disk_ = NewFiles();
    journal_ = std::make_unique<RunJournal>(std::make_unique<JournalFile>(state_), "/p/Rapports/j.journal.csv",
                                            dialogs_, 0);
    main_ = std::make_unique<LoggingMainWindow>(log_, At("C:\\Base"));
    RunComponents components{*main_, progress_, dialogs_, *disk_, query, nullptr, journal_.get()};
    RunReclassification(components);
  }
  // The journal's lines, each with the file's size when it ended.
  std::vector<std::pair<std::string, std::size_t>> Lines() const {
    std::vector<std::pair<std::string, std::size_t>> lines;
    std::size_t from = 0;
    while (from < state_.bytes.size()) {
      const std::size_t end = state_.bytes.find("\r\n", from);
      if (end == std::string::npos) break;
      lines.emplace_back(state_.bytes.substr(from, end - from), end + 2);
      from = end + 2;
    }
    return lines;
  }
  // Whether the bytes up to `size` had reached the disk before the bytes at `later` were written.
  bool SyncedBefore(std::size_t size, std::size_t later) const {
    for (std::size_t synced : state_.synced_at) {
      if (synced >= size && synced <= later) return true;
    }
    return false;
  }

  Log log_;
  LoggingProgressWindow progress_{log_};
  LoggingDialogs dialogs_{log_};
  JournalFileState state_;
  std::unique_ptr<RunJournal> journal_;
  std::unique_ptr<FileSystem> disk_;
  std::unique_ptr<LoggingMainWindow> main_;
};

TEST_F(JournalRunTest, EveryOperationIsNotedBeforeItWithItsSourceAndEveryRowIntendedOnDiskFirst) {
  Lay({{"Letters/a.doc", "AAAA"},
       {"Letters/12/b.HED", "BB"},
       {"Letters/f.doc", "F new"},
       {"Letters/12/f.doc", "F other"},
       {"Letters/h.doc", "H"},
       {"Letters/12/h.doc", "H"}});
  Rows rows{{"1", "12", "a.doc", ""}, {"2", "12", "b.doc", ""}, {"3", "12", "gone.doc", ""},
            {"4", "..", "x.doc", ""}, {"5", "12", "f.doc", ""},  {"6", "12", "h.doc", ""}};
  for (int i = 7; i <= 2100; ++i) {  // more rows than a batch: the intentions are synced batch by batch
    const std::string name = "n" + std::to_string(i) + ".doc";
    rows.push_back({std::to_string(i), "20", name, ""});
    Lay({{"Letters/" + name, name}});
  }
  FakeQuery query(kColumns, rows);

  Run(query);

  const auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(Plain(lines[0].first), "\xEF\xBB\xBFJournal;1;C:\\Base\\;1970-01-01T00:00:00.000000000Z");
  EXPECT_EQ(lines.back().first, "fin;2100;terminé");
  EXPECT_EQ(state_.synced_at.back(), state_.bytes.size());

  std::map<long long, std::size_t> intended_at;  // row -> where its intention ends
  std::vector<std::vector<std::string>> operations;
  for (const auto& [line, end] : lines) {
    const std::vector<std::string> f = Fields(Plain(line));
    if (f[0] == "intention") {
      ASSERT_EQ(f.size(), 5u) << line;
      const long long row = std::stoll(f[1]);
      EXPECT_EQ(intended_at.count(row), 0u) << line;
      intended_at[row] = end;
      EXPECT_EQ(f[4], "C:\\Base\\Letters\\" + f[2] + "\\" + f[3]) << line;
    } else if (f[0] != "fin" && !f[0].ends_with("Journal")) {
      ASSERT_EQ(f.size(), 6u) << line;
      const long long row = std::stoll(f[1]);
      // The row's intention was on the disk before this operation was even written.
      ASSERT_EQ(intended_at.count(row), 1u) << line;
      EXPECT_TRUE(SyncedBefore(intended_at[row], end - line.size() - 2)) << line;
      operations.push_back(f);
    }
  }
  EXPECT_EQ(intended_at.size(), 2100u);
  EXPECT_GE(state_.synced_at.size(), 4u);  // the start, three batches at least, the end

  // The first six rows' operations, in order, with the size of what each moved.
  std::vector<std::string> first;
  for (const auto& f : operations) {
    if (std::stoll(f[1]) > 6) continue;
    std::string text = f[0] + " " + f[1] + " " + f[2] + " -> " + f[3] + " " + f[4];
    if (!f[4].empty()) {
      EXPECT_EQ(f[5].size(), std::string("1970-01-01T00:00:00.000000000Z").size()) << text;
    }
    first.push_back(text.substr(0, text.find(" C:\\Base\\Courriers mis de côté\\")));
  }
  EXPECT_EQ(first, (std::vector<std::string>{
                       "déplacement 1 C:\\Base\\Letters\\a.doc -> C:\\Base\\Letters\\12\\a.doc 4",
                       "renommage 2 C:\\Base\\Letters\\12\\b.HED -> C:\\Base\\Letters\\12\\b.doc 2",
                       "déplacement 5 C:\\Base\\Letters\\f.doc -> C:\\Base\\Letters\\12\\f.doc 5",
                       // Each level of the set-aside folder that had to be made.
                       "dossier 5  -> C:\\Base\\Courriers mis de côté ",
                       "dossier 5  ->",
                       "dossier 5  ->",
                       "déplacement 5 C:\\Base\\Letters\\12\\f.doc ->",
                       "déplacement 5 C:\\Base\\Letters\\f.doc -> C:\\Base\\Letters\\12\\f.doc 5",
                       "déplacement 6 C:\\Base\\Letters\\h.doc -> C:\\Base\\Letters\\12\\h.doc 1",
                       // The identical copy the move replaces, so that an undo can put it back.
                       "remplacement 6 C:\\Base\\Letters\\12\\h.doc ->  1",
                       "déplacement 6 C:\\Base\\Letters\\h.doc -> C:\\Base\\Letters\\12\\h.doc 1",
                   }));
  EXPECT_TRUE(dialogs_.report_problems.empty());
}

TEST_F(JournalRunTest, AJournalThatFailsIsToldOnceAndTheRunGoesOn) {
  Lay({{"Letters/a.doc", "A"}, {"Letters/b.doc", "B"}});
  state_.fail_with = 28;  // no space left on the device
  FakeQuery query(kColumns, Rows{{"1", "12", "a.doc", ""}, {"2", "12", "b.doc", ""}});

  Run(query);

  EXPECT_EQ(Snapshot(), (Tree{{"Letters/12/a.doc", "A"}, {"Letters/12/b.doc", "B"}}));
  ASSERT_EQ(dialogs_.report_problems.size(), 1u);
  EXPECT_NE(dialogs_.report_problems[0].find("Le journal du traitement « /p/Rapports/j.journal.csv »"),
            std::string::npos);
  EXPECT_NE(dialogs_.report_problems[0].find("Le traitement continue sans journal."), std::string::npos);
}

}  // namespace
}  // namespace classement::testing
