// Damaged tables: each case takes a sound writer-made table, breaks one thing, and expects a
// ParadoxError naming the file (at opening, counting or reading), never a crash, a hang or rows
// made up. The .MB cases break a copy of a real table's blob file.
#include <gtest/gtest.h>

#include <functional>

#include "engine/paradox/Bytes.h"
#include "engine/paradox/ParadoxTable.h"
#include "engine/paradox/testing/TableWriter.h"
#include "tests/paradox/TestSupport.h"

namespace classement::paradox {
namespace {
using testing::Bytes;
using testing::ScratchDir;
using testing::WriteBytes;

constexpr int kHeaderSize = 2048;
constexpr int kBlock = 1024;
constexpr int kRecord = 4 + 200;  // long + A200: 4 records per 1 KiB block
constexpr int kRows = 12;         // 3 full blocks
// Field names follow the pairs, a pointer, one pointer per field and the 261-byte table name.
constexpr int kFieldNames = 0x78 + 2 * 2 + 4 + 4 * 2 + 261;

// Writes the sound table and returns its bytes.
std::vector<std::uint8_t> SoundTable(const std::string& path) {
  WriterOptions options;
  options.block_size_kib = 1;
  auto writer = TableWriter::Create(path, {{"N", FieldType::kLong, 0}, {"T", FieldType::kAlpha, 200}}, options);
  for (int i = 0; i < kRows; ++i) writer->AddRow({std::to_string(i), "row " + std::to_string(i)});
  writer->Finish();
  return Bytes(path);
}

std::size_t BlockAt(int block) { return kHeaderSize + static_cast<std::size_t>(block - 1) * kBlock; }

// Opens, counts and reads every value; returns the error message, or "" when all went through.
std::string ReadEverything(const std::string& path, std::uint64_t* rows_read = nullptr) {
  std::uint64_t rows = 0;
  try {
    auto table = ParadoxTable::Open(path, 1252);
    table->CountRecords();
    while (table->Next()) {
      ++rows;
      for (std::size_t i = 0; i < table->Fields().size(); ++i) table->Text(i);
    }
  } catch (const ParadoxError& error) {
    if (rows_read) *rows_read = rows;
    return error.what();
  }
  if (rows_read) *rows_read = rows;
  return "";
}

struct Damage {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> apply;
  const char* message;  // a fragment the error must hold
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class MalformedTableTest : public ::testing::TestWithParam<Damage> {};

TEST_P(MalformedTableTest, GivesAnErrorNamingTheFile) {
  ScratchDir dir;
  const std::string path = dir.File("DAMAGED.DB");
  auto bytes = SoundTable(path);
  ASSERT_EQ(ReadEverything(path), "") << "the sound table must read";
  GetParam().apply(bytes);
  WriteBytes(path, bytes);
  std::uint64_t rows = 0;
  const std::string message = ReadEverything(path, &rows);
  ASSERT_NE(message, "") << GetParam().name << " went unnoticed";
  EXPECT_NE(message.find(path), std::string::npos) << message;
  EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
  EXPECT_LE(rows, static_cast<std::uint64_t>(kRows)) << "rows made up";
}

INSTANTIATE_TEST_SUITE_P(
    Damages, MalformedTableTest,
    ::testing::Values(
        Damage{"Empty", [](auto& b) { b.clear(); }, "tronqué"},
        Damage{"CutInFixedHeader", [](auto& b) { b.resize(0x40); }, "tronqué"},
        Damage{"CutInFieldNames", [](auto& b) { b.resize(0xA0); }, "tronqué"},
        Damage{"HeaderSizePastFile", [](auto& b) { PutU16Le(&b[2], 0xF000); }, "tronqué"},
        Damage{"HeaderSizeTooSmall", [](auto& b) { PutU16Le(&b[2], 0x60); }, "en-tête"},
        Damage{"BlockSizeCode", [](auto& b) { b[5] = 3; }, "taille de bloc"},
        Damage{"VersionTooOld", [](auto& b) { b[0x39] = 2; }, "version"},
        Damage{"VersionTooNew", [](auto& b) { b[0x39] = 13; }, "version"},
        Damage{"IndexFileType", [](auto& b) { b[4] = 1; }, "n'est pas une table"},
        Damage{"RecordSizeDisagrees", [](auto& b) { PutU16Le(&b[0], kRecord + 1); }, "taille d'enregistrement"},
        Damage{"NoFields", [](auto& b) { PutU16Le(&b[0x21], 0); }, "nombre de champs"},
        Damage{"UnknownFieldType", [](auto& b) { b[0x78] = 0x07; }, "type de champ"},
        Damage{"AlphaOfSizeZero", [](auto& b) { b[0x7B] = 0; }, "taille incohérente"},
        Damage{"LongOfSizeTwo", [](auto& b) { b[0x79] = 2; }, "taille incohérente"},
        Damage{"FieldNamesNeverEnd", [](auto& b) { std::fill(b.begin() + kFieldNames, b.begin() + kHeaderSize, 'x'); }, "inachevé"},
        Damage{"TooManyFields", [](auto& b) { PutU16Le(&b[0x21], 1000); }, "en-tête"},
        Damage{"Encrypted", [](auto& b) { PutU32Le(&b[0x5C], 0x12345678); }, "mot de passe"},
        Damage{"FirstBlockPastEnd", [](auto& b) { PutU16Le(&b[0x0E], 999); }, "hors du fichier"},
        Damage{"NextBlockPastEnd", [](auto& b) { PutU16Le(&b[BlockAt(1)], 4); }, "hors du fichier"},
        Damage{"BlockPointsToItself", [](auto& b) { PutU16Le(&b[BlockAt(2)], 2); }, "boucle"},
        Damage{"ChainLoopsBack", [](auto& b) { PutU16Le(&b[BlockAt(3)], 1); }, "boucle"},
        Damage{"DataSizeNotWholeRecords", [](auto& b) { PutU16Le(&b[BlockAt(1) + 4], kRecord + 3); }, "incohérent"},
        Damage{"MoreRecordsThanTheBlockHolds", [](auto& b) { PutU16Le(&b[BlockAt(1) + 4], kRecord * 5); }, "trop d'enregistrements"},
        Damage{"LastBlockCut", [](auto& b) { b.resize(BlockAt(3) + 6 + kRecord + 10); }, "tronqué"},
        Damage{"LastBlockMissing", [](auto& b) { b.resize(BlockAt(3)); }, "hors du fichier"},
        Damage{"TimeOfDayPastMidnight", [](auto& b) {
          b[0x78] = 0x14;            // the long column becomes a time, which is still 4 bytes...
          b[BlockAt(1) + 6] = 0x88;  // ...and its first value 0x08000000 ms, past 24:00
        }, "valeur invalide"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(MalformedTable, HeaderCountIsNotTrustedForTheChain) {
  ScratchDir dir;
  const std::string path = dir.File("COUNT.DB");
  auto bytes = SoundTable(path);
  PutU32Le(&bytes[6], 999);
  WriteBytes(path, bytes);
  auto table = ParadoxTable::Open(path, 1252);
  EXPECT_EQ(table->Info().header_record_count, 999u);
  EXPECT_EQ(table->CountRecords(), static_cast<std::uint64_t>(kRows));
}

TEST(MalformedTable, EmptyBlockInTheChainIsSkipped) {
  ScratchDir dir;
  const std::string path = dir.File("HOLE.DB");
  auto bytes = SoundTable(path);
  PutU16Le(&bytes[BlockAt(2) + 4], 0xFFFF - kRecord + 1);  // negative: no record in block 2
  WriteBytes(path, bytes);
  auto table = ParadoxTable::Open(path, 1252);
  EXPECT_EQ(table->CountRecords(), static_cast<std::uint64_t>(kRows - 4));
  const auto rows = testing::ReadAll(*table);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows - 4));
  EXPECT_EQ(rows[3][0], "3");
  EXPECT_EQ(rows[4][0], "8");  // straight from block 1 to block 3
}

TEST(MalformedTable, AWalkThatFailedStaysFailed) {
  ScratchDir dir;
  const std::string path = dir.File("LOOP.DB");
  auto bytes = SoundTable(path);
  PutU16Le(&bytes[BlockAt(2)], 1);  // block 2 leads back to block 1
  WriteBytes(path, bytes);
  auto table = ParadoxTable::Open(path, 1252);
  int rows = 0;
  std::string first_error;
  try {
    while (table->Next()) ++rows;
  } catch (const ParadoxError& error) {
    first_error = error.what();
  }
  EXPECT_EQ(rows, 8);  // blocks 1 and 2, each once
  ASSERT_NE(first_error, "");
  EXPECT_THROW(table->Text(0), ParadoxError) << "no current record after the failure";
  for (int again = 0; again < 2; ++again) {
    try {
      table->Next();
      ADD_FAILURE() << "a failed walk went on";
    } catch (const ParadoxError& error) {
      EXPECT_EQ(error.what(), first_error);
    }
  }
}

TEST(MalformedTable, MisuseOfTheCursor) {
  ScratchDir dir;
  const std::string path = dir.File("CURSOR.DB");
  SoundTable(path);
  auto table = ParadoxTable::Open(path, 1252);
  EXPECT_THROW(table->Text(0), ParadoxError);  // before the first Next
  ASSERT_TRUE(table->Next());
  EXPECT_THROW(table->Text(2), std::out_of_range);
  EXPECT_THROW(table->IsNull(2), std::out_of_range);
  EXPECT_EQ(table->Text(1), "row 0");
}

TEST(MalformedTable, MissingFileIsNamed) {
  try {
    ParadoxTable::Open("/nonexistent/LETTERS.DB", 1252);
    ADD_FAILURE() << "opened";
  } catch (const ParadoxError& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/LETTERS.DB"), std::string::npos);
  }
}

// .MB damage on a copy of a real table whose memos use both packed and single blocks.
struct BlobDamage {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> apply;
  const char* message;
};

void PrintTo(const BlobDamage& d, std::ostream* os) { *os << d.name; }

class MalformedBlobTest : public ::testing::TestWithParam<BlobDamage> {};

TEST_P(MalformedBlobTest, GivesAnErrorNamingTheMbFile) {
  SKIP_WITHOUT_REALDATA();
  ScratchDir dir;
  std::filesystem::copy_file(PathFromUtf8(testing::RealTable("paradoxdriver/db/CUSTOMER.DB")), PathFromUtf8(dir.File("CUSTOMER.DB")));
  auto mb = Bytes(testing::RealTable("paradoxdriver/db/CUSTOMER.MB"));
  GetParam().apply(mb);
  if (std::string(GetParam().name) != "Missing") WriteBytes(dir.File("CUSTOMER.MB"), mb);
  const std::string message = ReadEverything(dir.File("CUSTOMER.DB"));
  ASSERT_NE(message, "") << GetParam().name << " went unnoticed";
  EXPECT_NE(message.find("CUSTOMER"), std::string::npos) << message;
  EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, MalformedBlobTest,
    ::testing::Values(
        BlobDamage{"Missing", [](auto&) {}, ".MB"},
        BlobDamage{"Empty", [](auto& b) { b.clear(); }, "hors du fichier"},
        BlobDamage{"CutInLargeBlob", [](auto& b) { b.resize(0x3000); }, "tronqué"},
        BlobDamage{"CutInPackedBlock", [](auto& b) { b.resize(0x1100); }, "tronqué"},
        BlobDamage{"PackedBlockOfOtherType", [](auto& b) { b[0x1000] = 4; }, "type inattendu"},
        BlobDamage{"LargeBlockOfOtherType", [](auto& b) { b[0x2000] = 3; }, "type inattendu"},
        BlobDamage{"LargeBlobLengthDisagrees", [](auto& b) { PutU32Le(&b[0x2003], 100); }, "longueur"},
        BlobDamage{"LargeBlobLongerThanItsBlocks", [](auto& b) { PutU16Le(&b[0x2001], 1); }, "longueur"},
        BlobDamage{"SlotLengthDisagrees", [](auto& b) { b[0x1000 + 12 + 5 * 63 + 4] ^= 1; }, "longueur"},
        BlobDamage{"SlotDeleted", [](auto& b) { b[0x1000 + 12 + 5 * 63 + 1] = 0; }, "supprimé"},
        BlobDamage{"SlotPointsIntoItsTable", [](auto& b) { b[0x1000 + 12 + 5 * 63] = 1; }, "longueur"},
        BlobDamage{"SlotRunsPastItsBlock", [](auto& b) { b[0x1000 + 12 + 5 * 63] = 0xFF; }, "longueur"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace classement::paradox
