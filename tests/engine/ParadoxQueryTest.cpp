// Queries over a folder of Paradox tables, through the engine's public components, on tables
// written by the test table writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "engine/QueryImpl.h"
#include "engine/config/ConfigFile.h"
#include "engine/paradox/testing/ProductTables.h"
#include "engine/paradox/testing/TableWriter.h"
#include "platform/Errors.h"
#include "engine/paradox/NativePath.h"
#include "tests/engine/EngineFixture.h"

namespace classement::testing {
namespace {

using paradox::Cell;
using paradox::FieldType;

// Only EDatabaseError is turned into text; an exception of another type escapes and fails the test
// by itself. When nothing is thrown, the returned text holds none of the message parts searched
// for, so a check for a refusal fails cleanly when the action succeeds.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDatabaseError& e) {
    return e.what();
  }
  return "(no error)";
}

// Every entry of a folder with its size and modification time, to prove nothing was written.
std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> Snapshot(const std::string& folder) {
  // The map is keyed by file name, so two snapshots compare equal whatever order the directory
  // lists its entries in. A file added, removed, resized or touched makes them differ. Subfolders
  // are not entered.
  std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> entries;
  for (const auto& entry : std::filesystem::directory_iterator(paradox::PathFromUtf8(folder))) {
    entries[paradox::Utf8FromPath(entry.path().filename())] = {entry.file_size(), entry.last_write_time()};
  }
  return entries;
}

// Gives each test its own folder of four tables, a database already connected to it and a query
// that is named but not open. Members are destroyed in reverse order, so the query goes first,
// then the database, and the engine with its temporary prefix last.
class ParadoxQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    f_.prefix.MakeFolder("drive_c/Quorvane/Base");
    folder_ = f_.prefix.Native("drive_c/Quorvane/Base");
    // Two module names differ only in case, so a comparison that ignored case would return two
    // rows for DATABASE instead of one.
    paradox::WriteVersionTable(folder_, {{"CLIENT", 512}, {"DATABASE", 430}, {"Database", 999}});
    auto letters = paradox::TableWriter::Create(folder_ + "/letters.db", paradox::LettersColumns());
    // The first cell of each row is left null, yet the queries below read LETTERS_ID as 1 to 4 in
    // the order the rows are added. Reordering these calls changes the expected results.
    letters->AddRow({std::nullopt, "12", "lettre 1.doc", "2020-01-31", "Compte rendu", "3", "True"});
    letters->AddRow({std::nullopt, "12", "Zoé – été.doc", std::nullopt, std::nullopt, std::nullopt, "False"});
    letters->AddRow({std::nullopt, std::nullopt, std::nullopt, std::nullopt, "sans patient", "4", std::nullopt});
    // The title is the text "12", which also occurs as a patient number in other rows: a text
    // column has to be matched as text, and only this row may answer Titre = '12'.
    letters->AddRow({std::nullopt, "7", "7.doc", "1999-12-31", "12", "3", "True"});
    letters->Finish();
    // The files are letters.db, AMOUNTS.DB and Empty.db, while the statements say LETTERS,
    // Letters, AMOUNTS and EMPTY, so tables have to be found whatever the case of name and
    // extension. Big holds 2147483648, one more than a 32-bit integer can hold, then -2147483648,
    // the lowest that fits, then a null.
    auto amounts = paradox::TableWriter::Create(
        folder_ + "/AMOUNTS.DB", {{"Label", FieldType::kAlpha, 10}, {"Amount", FieldType::kNumber, 0}, {"Big", FieldType::kNumber, 0}});
    amounts->AddRow({"whole", "430", "2147483648"});
    amounts->AddRow({"fraction", "4.5", "-2147483648"});
    amounts->AddRow({"negative", "-12", std::nullopt});
    amounts->Finish();
    // Finishing without adding a row leaves a valid table with columns but no records, which is
    // different from a missing table.
    paradox::TableWriter::Create(folder_ + "/Empty.db", paradox::VersionColumns())->Finish();

    f_.engine->DefaultSession().AddStandardAlias("Quorvane_Paradox", "", "Paradox");
    db_ = f_.engine->NewDatabase();
    db_->SetDatabaseName("Quorvane_Paradox");
    // The alias is stored without a folder, so this parameter supplies it. It has to be added
    // before connecting, since that is when a missing PATH is reported.
    db_->AddParam(f_.prefix.Windows("PATH=C:\\Quorvane\\Base\\"));
    db_->SetConnected(true);
    query_ = f_.engine->NewQuery();
    query_->SetDatabaseName("Quorvane_Paradox");
  }

  void Run(const std::string& sql) {
    // Opening a query that is already open does nothing, so without this Close the previous result
    // would stay in place and the new statement would never run.
    query_->Close();
    query_->ClearSql();
    query_->AddSql(sql);
    query_->Open();
  }

  // All rows of the open result, the columns joined by "|", NULL shown as "~".
  std::vector<std::string> Rows() {
    // Walks from the current row to the end and leaves the query there, so a second call without
    // reopening returns nothing.
    std::vector<std::string> rows;
    while (!query_->Eof()) {
      std::string row;
      // The number of columns is not asked for: the loop reads upward from 0 until AsString
      // refuses the index, and that error ends the row. The two columns of VERSION, for instance,
      // give "CLIENT|512", and index 2 throws.
      for (int i = 0;; ++i) {
        try {
          row += (i ? "|" : "") + query_->AsString(i);
        } catch (const EDatabaseError&) {
          break;
        }
      }
      rows.push_back(row);
      query_->Next();
    }
    return rows;
  }

  EngineFixture f_;
  std::string folder_;
  std::unique_ptr<db::Database> db_;
  std::unique_ptr<db::Query> query_;
};

TEST_F(ParadoxQuery, TheVersionQueryOfTheUtility) {
  Run("SELECT VERSION FROM VERSION WHERE MODULE = \"DATABASE\"");
  EXPECT_EQ(query_->RecordCount(), 1);
  EXPECT_FALSE(query_->Eof());
  EXPECT_EQ(query_->FieldAsInteger("VERSION"), 430);
  EXPECT_EQ(query_->FieldAsString("version"), "430");
  query_->Next();
  EXPECT_TRUE(query_->Eof());
  // Past the last row a known column reads as 0 rather than throwing, so callers have to test Eof
  // to tell this from a stored zero.
  EXPECT_EQ(query_->FieldAsInteger("VERSION"), 0) << "no current row";
}

TEST_F(ParadoxQuery, ResultsOfAcceptedStatements) {
  struct Case {
    const char* sql;
    std::int64_t count;
    std::vector<std::string> rows;
  };
  // A null cell reads as empty text, hence "3||" for the third letter, but it matches no
  // comparison: neither FileName = '' nor Patients_ID = 0 finds that row. Column and table names
  // ignore case while text values do not, so 'compte rendu' misses "Compte rendu". Numeric columns
  // compare by value, so 12, '12' and 12.0 all select the same two letters.
  const Case cases[] = {
      {"SELECT LETTERS_ID, Patients_ID, FileName FROM LETTERS", 4,
       {"1|12|lettre 1.doc", "2|12|Zoé – été.doc", "3||", "4|7|7.doc"}},
      {"select filename from Letters where patients_id = 12", 2, {"lettre 1.doc", "Zoé – été.doc"}},
      {"SELECT FileName FROM LETTERS WHERE Patients_ID = '12' AND Medecins_ID = 3", 1, {"lettre 1.doc"}},
      {"SELECT FileName FROM LETTERS WHERE Patients_ID = 12.0", 2, {"lettre 1.doc", "Zoé – été.doc"}},
      {"SELECT LETTERS_ID FROM LETTERS WHERE Titre = '12'", 1, {"4"}},
      {"SELECT LETTERS_ID FROM LETTERS WHERE Titre = 'compte rendu'", 0, {}},
      {"SELECT LETTERS_ID FROM LETTERS WHERE FileName = ''", 0, {}},
      {"SELECT LETTERS_ID FROM LETTERS WHERE Patients_ID = 0", 0, {}},
      {"SELECT LETTERS_ID FROM LETTERS WHERE FileName = 'Zoé – été.doc'", 1, {"2"}},
      {"SELECT MODULE, VERSION FROM VERSION WHERE MODULE = 'Database'", 1, {"Database|999"}},
      {"SELECT Amount, Label FROM AMOUNTS WHERE Amount = -12", 1, {"-12|negative"}},
      {"SELECT Amount FROM AMOUNTS WHERE Amount = '4.5'", 1, {"4.5"}},
      {"SELECT * FROM VERSION", 3, {"CLIENT|512", "DATABASE|430", "Database|999"}},
      {"SELECT * FROM EMPTY", 0, {}},
      {"SELECT Patients_ID, Patients_ID FROM LETTERS WHERE LETTERS_ID = 4", 1, {"7|7"}},
  };
  for (const Case& c : cases) {
    Run(c.sql);
    EXPECT_EQ(query_->RecordCount(), c.count) << c.sql;
    EXPECT_EQ(Rows(), c.rows) << c.sql;
    // Rows has moved the query to the end by now, so a count taken from the rows still to be read
    // would differ here.
    EXPECT_EQ(query_->RecordCount(), c.count) << "the count does not depend on the position: " << c.sql;
  }
}

TEST_F(ParadoxQuery, AllColumnsKeepTheTableOrderAndNames) {
  Run("SELECT * FROM LETTERS");
  const char* names[] = {"LETTERS_ID", "Patients_ID", "FileName", "DateCourrier", "Titre", "Medecins_ID", "Imprime"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(query_->FieldIndex(names[i]), i) << names[i];
  EXPECT_EQ(query_->FieldIndex("patients_id"), 1);
  // Only whole names match: "Patients" is the beginning of Patients_ID and still gives -1.
  EXPECT_EQ(query_->FieldIndex("Patients"), -1);
  EXPECT_EQ(query_->FieldAsString("DateCourrier"), "2020-01-31");
  EXPECT_EQ(query_->FieldAsString("Imprime"), "True");
  EXPECT_NE(MessageOf([&] { (void)query_->FieldAsString("Nope"); }).find("Nope"), std::string::npos);
  // The table has seven columns, so 7 is the first index past the end. Rows depends on this error
  // to stop.
  EXPECT_THROW((void)query_->AsString(7), EDatabaseError);
  EXPECT_THROW((void)query_->AsString(-1), EDatabaseError);
}

TEST_F(ParadoxQuery, AsIntegerReadsWholeNumbersAndRefusesOthers) {
  struct Case {
    const char* label;
    const char* column;
    std::optional<std::int32_t> value;  // nullopt: an error naming the column
  };
  // "4.5" is refused rather than rounded, and a null amount reads as 0. The lowest value is
  // spelled -2147483647 - 1 because 2147483648 does not fit an int, so a minus sign before it
  // would be applied to a wider type.
  const Case cases[] = {
      {"whole", "Amount", 430},    {"fraction", "Amount", std::nullopt}, {"negative", "Amount", -12},
      {"whole", "Label", std::nullopt}, {"whole", "Big", std::nullopt},      {"fraction", "Big", -2147483647 - 1},
      {"negative", "Big", 0},
  };
  for (const Case& c : cases) {
    Run(std::string("SELECT * FROM AMOUNTS WHERE Label = '") + c.label + "'");
    // Stops the test if the label finds nothing; with no current row FieldAsInteger would return 0
    // and the cases below would be judged on no data.
    ASSERT_FALSE(query_->Eof()) << c.label;
    if (c.value) {
      EXPECT_EQ(query_->FieldAsInteger(c.column), *c.value) << c.label << " " << c.column;
    } else {
      const std::string message = MessageOf([&] { (void)query_->FieldAsInteger(c.column); });
      EXPECT_NE(message.find(std::string("champ ") + c.column), std::string::npos) << message;
    }
  }
}

TEST_F(ParadoxQuery, ErrorsNameWhatIsWrong) {
  struct Case {
    const char* sql;
    const char* message_part;
  };
  // Comparing a column with a value of the wrong kind is an error, not an empty result: 'douze'
  // cannot be read as a number for Patients_ID, and the bare number 12 is refused for the text
  // column FileName.
  const Case cases[] = {
      {"SELECT * FROM LETTRES", "Table introuvable : C:\\Quorvane\\Base\\LETTRES.db"},
      {"SELECT Nom FROM LETTERS", "Colonne inconnue 'Nom' dans la table LETTERS"},
      {"SELECT * FROM LETTERS WHERE Nom = 1", "Colonne inconnue 'Nom'"},
      {"SELECT * FROM LETTERS WHERE Patients_ID = 'douze'", "la colonne numérique Patients_ID est comparée au texte"},
      {"SELECT * FROM LETTERS WHERE FileName = 12", "la colonne texte FileName est comparée au nombre 12"},
      {"SELECT * FROM LETTERS ORDER BY FileName", "ORDER n'est pas pris en charge"},
      {"DELETE FROM LETTERS", "seule l'instruction SELECT"},
  };
  for (const Case& c : cases) {
    query_->Close();
    query_->ClearSql();
    query_->AddSql(c.sql);
    const std::string message = MessageOf([&] { query_->Open(); });
    // The expected part goes through Windows() too, because the path in the message depends on the
    // machine running the test.
    EXPECT_NE(message.find(f_.prefix.Windows(c.message_part)), std::string::npos) << c.sql << " -> " << message;
    EXPECT_FALSE(query_->Active());
    EXPECT_TRUE(query_->Eof());
  }
  // The last statement failed to open, so the query is closed. RecordCount throws in that state,
  // whereas Eof just answers true.
  EXPECT_THROW(query_->RecordCount(), EDatabaseError);
}

TEST_F(ParadoxQuery, ADamagedTableIsAnErrorNamingIt) {
  // The file is created as BROKEN.DB but queried as "broken"; the message has to show the name
  // found on disk, not the one typed in the statement.
  std::ofstream(paradox::PathFromUtf8(folder_ + "/BROKEN.DB"), std::ios::binary) << std::string(300, '\x07');
  Run("SELECT * FROM LETTERS");  // the connection stays usable after
  query_->Close();
  query_->ClearSql();
  query_->AddSql("SELECT * FROM broken");
  const std::string message = MessageOf([&] { query_->Open(); });
  // The table as the user knows it, by its Windows path; never the emulation's own folders.
  EXPECT_NE(message.find(f_.prefix.Windows("Table Paradox \xC2\xAB C:\\Quorvane\\Base\\BROKEN.DB \xC2\xBB")), std::string::npos)
      << message;
#ifndef _WIN32  // on Windows the folder's own path is its Windows path
  EXPECT_EQ(message.find(f_.prefix.root()), std::string::npos) << message;
#endif
  EXPECT_FALSE(query_->Active());
}

TEST_F(ParadoxQuery, NothingIsWrittenToTheDatabaseFolder) {
  // Taken after SetUp has finished writing the tables, so every later difference comes from the
  // queries.
  const auto before = Snapshot(folder_);
  Run("SELECT * FROM LETTERS");
  (void)query_->RecordCount();
  (void)Rows();
  Run("SELECT VERSION FROM VERSION WHERE MODULE = \"DATABASE\"");
  query_->Close();
  // Disconnecting before the second snapshot brings anything written on closing into the
  // comparison as well.
  db_->SetConnected(false);
  EXPECT_EQ(Snapshot(folder_), before);
}

TEST_F(ParadoxQuery, OpenCloseAndNavigationRules) {
  Run("SELECT LETTERS_ID FROM LETTERS");
  EXPECT_TRUE(query_->Active());
  query_->Open();  // opening what is open does nothing: still on the first row
  EXPECT_EQ(query_->AsString(0), "1");
  query_->Next();
  // The refused change must leave the open result alone: the next line still reads the second row.
  EXPECT_THROW(query_->SetDatabaseName("Other"), EDatabaseError);
  EXPECT_EQ(query_->AsString(0), "2");
  query_->Close();
  query_->Close();
  EXPECT_FALSE(query_->Active());
  EXPECT_TRUE(query_->Eof());
  query_->Next();  // nothing to move
  EXPECT_THROW((void)query_->AsString(0), EDatabaseError);
  EXPECT_EQ(query_->FieldIndex("LETTERS_ID"), -1);

  Run("SELECT * FROM EMPTY");
  EXPECT_TRUE(query_->Eof());
  // The query is open here but has no row. Known columns give 0 and "", unlike the closed query
  // above, where reading a column throws.
  EXPECT_EQ(query_->FieldAsInteger("VERSION"), 0);
  EXPECT_EQ(query_->FieldAsString("MODULE"), "");

  // A query keeps reading after its database is disconnected; a new one cannot open.
  Run("SELECT LETTERS_ID FROM LETTERS");
  db_->SetConnected(false);
  query_->Next();
  EXPECT_EQ(query_->AsString(0), "2");
  auto other = f_.engine->NewQuery();
  other->SetDatabaseName("Quorvane_Paradox");
  other->AddSql("SELECT * FROM LETTERS");
  EXPECT_NE(MessageOf([&] { other->Open(); }).find("n'est pas connectée"), std::string::npos);
}

TEST_F(ParadoxQuery, TheLanguageDriverDecodesTablesThatNameNoCodePage) {
  // A table whose header names no code page: its bytes mean what the configuration says.
  auto writer = paradox::TableWriter::Create(folder_ + "/NOPAGE.DB", {{"T", FieldType::kAlpha, 10}},
                                             paradox::WriterOptions{437, 2, 12});
  writer->AddRow({"é"});  // 0x82 in code page 437, a low quotation mark in 1252
  writer->Finish();
  {
    // Opening for both input and output keeps the existing contents, so only the two bytes at 0x6A
    // change. The writer has to be finished first, or the patch would not be applied to the
    // complete file.
    std::fstream file(folder_ + "/NOPAGE.DB", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(0x6A);
    // The length is passed explicitly because streaming the literal would stop at its first zero
    // byte and write nothing.
    file.write("\0\0", 2);
  }
  struct Case {
    const char* langdriver;
    const char* text;
  };
  const Case cases[] = {{"ascii", "é"}, {"DBWINUS0", "\xE2\x80\x9A"}, {"", "\xE2\x80\x9A"}};
  for (const Case& c : cases) {
    // The database is disconnected and connected again for each case, so that the connection made
    // after Save is the one that meets the new driver.
    db_->SetConnected(false);
    // The configuration is loaded, changed and saved rather than written from scratch, because it
    // also holds the alias added in SetUp, which the next connection needs.
    db::ConfigDocument config = db::ConfigFile(*f_.files, f_.prefix.Windows(db::kDefaultConfigFile)).Load();
    config.SetValue("\\DRIVERS\\PARADOX\\INIT\\", "LANGDRIVER", c.langdriver);
    config.SetValue("\\SYSTEM\\INIT\\", "LANGDRIVER", "");
    db::ConfigFile(*f_.files, f_.prefix.Windows(db::kDefaultConfigFile)).Save(config);
    db_->SetConnected(true);
    Run("SELECT T FROM NOPAGE");
    EXPECT_EQ(query_->AsString(0), c.text) << c.langdriver;
  }
}

TEST(WholeNumbers, WhatAsIntegerAccepts) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  // Surrounding blanks and a fraction made only of zeros are accepted, so " 430 " and "430.00"
  // both give 430, and blank text gives 0. Exponents, hexadecimal, a decimal comma and a lone sign
  // or point are refused. The twenty-digit case exceeds 64 bits too, so overflow has to be
  // detected and not wrapped into range.
  const Case cases[] = {{"", 0},          {"  ", 0},         {"430", 430},         {" 430 ", 430},
                        {"-7", -7},       {"+7", 7},         {"430.00", 430},      {"430.", 430},
                        {"-0", 0},        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
                        {"2147483648", std::nullopt}, {"99999999999999999999", std::nullopt},
                        {"4.3", std::nullopt}, {"4,3", std::nullopt}, {"1e3", std::nullopt}, {"abc", std::nullopt},
                        {"-", std::nullopt},   {".", std::nullopt},   {"12 3", std::nullopt}, {"0x1A", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(db::ParseWholeNumber(c.text), c.value) << "'" << c.text << "'";
}

}  // namespace
}  // namespace classement::testing
