/*
 * Plans letter rows and the files that go with them, then creates those files. PlanRows works in
 * memory only, drawing from a generator seeded by the shape, and appends to two lists of names
 * that WritePractice then turns into files. A planned name may end in a dot, which is dropped only
 * on writing.
 */
#include "bench/reclassify/Practice.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <stdexcept>

namespace classement::bench {
namespace fs = std::filesystem;

std::vector<LetterRow> PlanRows(const PracticeShape& shape, PracticeCounts& counts,
                                std::vector<std::string>& files_in_letters,
                                std::vector<std::string>& files_in_patients) {
  std::mt19937 random(shape.seed);
  // At least one patient, since 5 letters would give 0 and an invalid range for the draw.
  const std::size_t patients = std::max<std::size_t>(1, shape.letters / 10);
  std::uniform_int_distribution<std::size_t> patient_of(1, patients);
  std::uniform_int_distribution<int> percent(0, 99);
  static const char* const kEndings[] = {"HED", "HE", "H", ""};
  std::vector<LetterRow> rows;
  rows.reserve(shape.letters);
  for (std::size_t i = 0; i < shape.letters; ++i) {
    LetterRow row;
    row.letters_id = std::to_string(100000 + i);
    row.patient_id = std::to_string(patient_of(random));
    const std::string stem = "C" + std::to_string(1000000 + i);
    row.file_name = stem + ".doc";
    const int draw = percent(random);
    // The draw runs from 0 to 99, so the shares are about 80, 12, 4 and 4 percent.
    if (draw < 80) {
      files_in_letters.push_back(row.file_name);
      ++counts.stored_name;
    } else if (draw < 92) {
      // The draw also picks the ending: 80 gives "HED", while 83 gives the empty one and so a name
      // such as "C1000000.".
      files_in_letters.push_back(stem + "." + kEndings[draw % 4]);
      ++counts.derived_name;
    } else if (draw < 96) {
      files_in_patients.push_back(row.patient_id + "/" + stem + "." + kEndings[draw % 4]);
      ++counts.in_patient;
    } else {
      ++counts.missing;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace {

void WriteFile(const fs::path& path, const std::string& data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A short write counts as a failure too.
  if (fd < 0 || ::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
    throw std::runtime_error("cannot write " + path.string());
  }
  ::close(fd);
}

}  // namespace

void WritePractice(const fs::path& base, const PracticeShape& shape,
                   const std::vector<std::string>& files_in_letters,
                   const std::vector<std::string>& files_in_patients) {
  const fs::path letters = base / "Letters";
  fs::create_directories(letters);
  std::string data(shape.letter_bytes, 'x');
  for (const std::string& name : files_in_letters) {
    // Puts the name at the start of the contents without changing their length: with 4 bytes,
    // "C1000000.doc" leaves "C100".
    data.replace(0, std::min(data.size(), name.size()), name.substr(0, data.size()));
    WriteFile(letters / (name.ends_with('.') ? name.substr(0, name.size() - 1) : name), data);
  }
  for (const std::string& relative : files_in_patients) {
    fs::path path = letters / relative;
    if (relative.ends_with('.')) path = letters / relative.substr(0, relative.size() - 1);
    fs::create_directories(path.parent_path());
    // The buffer is no longer changed here, so these files all have the same contents.
    WriteFile(path, data);
  }
}

}  // namespace classement::bench
