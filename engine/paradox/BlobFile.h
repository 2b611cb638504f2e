// The .MB file beside a table: memos, formatted memos, binary, OLE and graphic values that do not
// fit in the record. Every reference is checked against the file and against the block it points
// into, so a truncated or foreign .MB gives an error, never bytes from elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/paradox/WindowedFile.h"

namespace classement::paradox {

class BlobFile {
 public:
  // Finds the .MB beside `table_path`: same folder, same name, extension "mb" in any letter case.
  // Returns nullptr when there is none.
  static std::unique_ptr<BlobFile> OpenBeside(const std::string& table_path);

  const std::string& Path() const { return path_; }

  // The `length` bytes of the blob that `reference` (the record's block offset and slot) points
  // to. Throws ParadoxError, naming the .MB, when the reference, the block or the length disagree
  // or pass the end of the file.
  std::string Read(std::uint32_t reference, std::uint32_t length);

 private:
  BlobFile(std::string path, std::unique_ptr<WindowedFile> file);
  std::string path_;
  std::unique_ptr<WindowedFile> file_;
};

}  // namespace classement::paradox
