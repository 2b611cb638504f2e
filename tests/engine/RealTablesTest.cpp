// SELECT over the public sample tables, read in place: the prefix's drive D: is a link to the
// shared folder (on Windows the folder itself), so nothing is copied and any write would show.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "platform/Errors.h"
#include "tests/engine/EngineFixture.h"

namespace classement::testing {
namespace {

const std::filesystem::path kRealData = CLASSEMENT_REALDATA_DIR "/paradox";
// The tables' folder as the engine is given it: the prefix's drive D: on Linux, the folder's own
// Windows path on Windows (under Wine on the drive Z:, which is Linux's "/").
#ifdef _WIN32
const std::string kRealDataFolder = CLASSEMENT_REALDATA_DIR "\\paradox\\";
#else
const std::string kRealDataFolder = "D:\\";
#endif

class RealTables : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(kRealData)) GTEST_SKIP() << "no sample tables at " << kRealData;
#ifndef _WIN32
    std::filesystem::create_directory_symlink(kRealData, f_.prefix.Native("drive_d"));
#endif
  }

  std::unique_ptr<db::Query> Open(const std::string& folder, const std::string& sql) {
    std::string alias = folder;  // an alias name holds no "\"
    for (char& c : alias) c = c == '\\' ? '_' : c;
    if (!f_.engine->DefaultSession().IsAlias(alias)) {
      f_.engine->DefaultSession().AddStandardAlias(alias, kRealDataFolder + folder + "\\", "Paradox");
    }
    auto db = f_.engine->NewDatabase();
    db->SetDatabaseName(alias);
    db->SetConnected(true);
    auto query = f_.engine->NewQuery();
    query->SetDatabaseName(alias);
    query->AddSql(sql);
    query->Open();
    return query;  // the query keeps the connection it runs on
  }

  EngineFixture f_;
};

TEST_F(RealTables, EveryRowIsWalkedAndCountedExactly) {
  struct Case {
    const char* folder;
    const char* table;
    std::int64_t rows;
  };
  const Case cases[] = {{"paradoxdriver\\geog", "County", 3218},
                        {"paradoxdriver\\geog", "TBLSTTES", 58},
                        {"paradoxdriver\\db", "Customer", 20},
                        {"paradoxdriver\\joins", "FK1", 0}};
  for (const Case& c : cases) {
    auto query = Open(c.folder, std::string("SELECT * FROM ") + c.table);
    EXPECT_EQ(query->RecordCount(), c.rows) << c.table;
    std::int64_t walked = 0;
    for (; !query->Eof(); query->Next()) {
      ++walked;
      (void)query->AsString(0);
    }
    EXPECT_EQ(walked, c.rows) << c.table;
  }
}

TEST_F(RealTables, AWhereCountMatchesTheRowsItReturns) {
  // County: CountyID (long), County, StateID, FIPS (alpha).
  auto first = Open("paradoxdriver\\geog", "SELECT StateID, CountyID FROM County");
  ASSERT_FALSE(first->Eof());
  const std::string state = first->AsString(0);
  const std::string county_id = first->AsString(1);
  first->Close();
  struct Case {
    std::string where;
    int column;
    std::string value;
  };
  const Case cases[] = {{"stateid = '" + state + "'", 0, state}, {"CountyID = " + county_id, 1, county_id}};
  for (const Case& c : cases) {
    auto filtered = Open("paradoxdriver\\geog", "SELECT StateID, CountyID FROM County WHERE " + c.where);
    std::int64_t walked = 0;
    for (; !filtered->Eof(); filtered->Next()) {
      EXPECT_EQ(filtered->AsString(c.column), c.value) << c.where;
      ++walked;
    }
    EXPECT_GT(walked, 0) << c.where;
    EXPECT_LT(walked, 3218) << c.where;
    EXPECT_EQ(filtered->RecordCount(), walked) << c.where;
  }
}

TEST_F(RealTables, AProtectedTableIsRefusedByName) {
  try {
    Open("paradoxdriver\\encrypt", "SELECT * FROM encrypted35");
    FAIL() << "an encrypted table must be refused";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("encrypted35"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace classement::testing
