// Writes Paradox tables (7.x, or 4.x) for the tests, the demo practice and the benchmarks; the
// utility itself never writes a table. Rows stream straight to the file one block at a time, so a
// table of a million rows costs no more memory than one of ten. Supported field types: alpha,
// short, long, autoincrement, number, currency, date, logical and memo. The tables have no primary
// index (non-keyed), which every reader accepts.
//
// A memo keeps its first bytes in the record (its leader, `size` bytes); one that fits there stays
// there alone, a longer one goes to the .MB beside the table (same name, extension "MB"): up to
// kPackedBlobLimit bytes into a block of packed blobs shared with others (up to 64 a block), a
// longer one into blocks of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/paradox/ParadoxTable.h"

namespace classement::paradox {

class WriterError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

struct ColumnDef {
  std::string name;  // UTF-8
  FieldType type;
  int size = 0;      // alpha: 1..255; memo: the leader kept in the record, 1..240; others fixed
};

// The longest memo that goes into a block of packed blobs.
inline constexpr std::uint32_t kPackedBlobLimit = 2048;

struct WriterOptions {
  int code_page = 1252;
  int block_size_kib = 2;   // 1, 2, 4, 8, 16 or 32
  int version_byte = 12;    // 12 (7.x) or 9 (4.x, which has no long, autoincrement or logical)
};

// One cell: std::nullopt is NULL (and, for autoincrement, asks for the next number). Texts:
// alpha any UTF-8 that the code page can hold, at most `size` bytes once encoded; integers in
// decimal; number and currency as C-locale decimals; date "YYYY-MM-DD"; logical "True"/"False".
using Cell = std::optional<std::string>;

class TableWriter {
 public:
  // Creates (or replaces) the table at `path`. Throws WriterError for a column list that Paradox
  // cannot hold (no columns, a name too long or repeated, a type or size not supported) or when
  // the file cannot be created.
  static std::unique_ptr<TableWriter> Create(const std::string& path,
                                             std::vector<ColumnDef> columns,
                                             WriterOptions options = {});
  ~TableWriter();  // finishes the table when Finish was not called, swallowing errors
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  // Appends one row; `cells` has one cell per column. Throws WriterError for a wrong cell count or
  // a value that the column cannot store (nothing of the row is written then), or a write error.
  void AddRow(const std::vector<Cell>& cells);

  // Writes the last block and the final header, and closes the file. Throws WriterError on a write
  // error. Later calls do nothing.
  void Finish();

  std::uint32_t RowsWritten() const { return rows_; }

 private:
  TableWriter(std::string path, std::vector<ColumnDef> columns, WriterOptions options);
  void EncodeRow(const std::vector<Cell>& cells, std::uint8_t* record);
  void FlushBlock(std::uint16_t next);
  std::vector<std::uint8_t> BuildHeader() const;
  void WriteAt(long offset, const std::uint8_t* bytes, std::size_t size);
  // Stores a memo's bytes in the .MB; the reference that the record keeps.
  std::uint32_t StoreBlob(const std::string& bytes);
  void WriteBlobAt(long offset, const std::uint8_t* bytes, std::size_t size);

  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::string path_;
  std::vector<ColumnDef> columns_;
  std::vector<int> offsets_;
  WriterOptions options_;
  int record_size_ = 0;
  int block_size_ = 0;
  int header_size_ = 0;
  int rows_per_block_ = 0;
  std::unique_ptr<std::FILE, Closer> file_;
  // The .MB, opened with the first memo that does not fit its leader.
  std::unique_ptr<std::FILE, Closer> blobs_;
  std::uint32_t blob_blocks_ = 0;          // 4 KiB blocks of the .MB, its header included
  std::vector<std::uint8_t> packed_;       // the block of packed blobs being filled, if any
  std::uint32_t packed_block_ = 0;         // its number
  int packed_slots_ = 0;
  std::uint32_t packed_free_ = 0;          // where its next blob's bytes go
  std::vector<std::uint8_t> block_;
  int rows_in_block_ = 0;
  std::uint16_t blocks_ = 0;  // blocks written so far, the current one not included
  std::uint32_t rows_ = 0;
  std::int32_t next_auto_ = 1;
  bool finished_ = false;
};

}  // namespace classement::paradox
