/*
 * Moves each row's letter into its patient's folder with few system calls, and provides what is
 * needed to run that apart and compare results. IdealLoop lists the letters folder once into a
 * map, then settles each candidate name in memory, going to the disk only for a new patient
 * folder, a rename, or a name the map lacks. WriteRows and ReadRows share one field order and must
 * change together.
 */
#include "bench/reclassify/IdealLoop.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "platform/WindowsPath.h"
#include "reclassify/LetterCandidates.h"

namespace classement::bench {
namespace fs = std::filesystem;
namespace {

// The native name a Windows name designates (a final single dot dropped).
std::string NativeName(const std::string& name) {
  // "C1000000." becomes "C1000000"; a lone "." is kept, so the result is empty only for an empty
  // name.
  return name.size() > 1 && name.back() == '.' ? name.substr(0, name.size() - 1) : name;
}

}  // namespace

void IdealLoop(const fs::path& base, const std::vector<LetterRow>& rows) {
  const fs::path letters = base / "Letters";
  std::unordered_map<std::string, std::string> listed;  // upper-cased -> name on disk
  for (const auto& entry : fs::directory_iterator(letters)) {
    const std::string name = entry.path().filename().string();
    // emplace keeps the first of two names that differ only in case.
    listed.emplace(AsciiUpperCase(name), name);
  }
  std::unordered_set<std::string> made;
  for (const LetterRow& row : rows) {
    const fs::path patient = letters / row.patient_id;
    // The result is not examined, so a folder that already exists is no obstacle.
    if (made.insert(row.patient_id).second) ::mkdir(patient.c_str(), 0755);
    const fs::path target = patient / NativeName(row.file_name);
    // Order matters: the first candidate found, in either folder, ends the search.
    for (const std::string& candidate : LetterCandidates(row.file_name)) {
      if (candidate.empty()) continue;
      const std::string native = NativeName(candidate);
      if (auto it = listed.find(AsciiUpperCase(native)); it != listed.end()) {
        std::rename((letters / it->second).c_str(), target.c_str());
        // The file has moved, so a later row with the same candidate must not find it here again.
        listed.erase(it);
        break;
      }
      struct stat info {};
      if (::stat((patient / native).c_str(), &info) == 0) {
        if (native != NativeName(row.file_name)) std::rename((patient / native).c_str(), target.c_str());
        break;
      }
    }
  }
}

void WriteRows(const fs::path& file, const std::vector<LetterRow>& rows) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (const LetterRow& row : rows) {
    out << row.letters_id << '\t' << row.patient_id << '\t' << row.file_name << '\n';
  }
  // Stream errors stick, so this one test also catches a failed open or an earlier failed write.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

std::vector<LetterRow> ReadRows(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::vector<LetterRow> rows;
  LetterRow row;
  // The ids must hold no tab or newline and the file name no newline, or the fields shift.
  while (std::getline(in, row.letters_id, '\t') && std::getline(in, row.patient_id, '\t') &&
         std::getline(in, row.file_name)) {
    rows.push_back(row);
  }
  return rows;
}

std::map<std::string, std::uintmax_t> Listing(const fs::path& letters) {
  std::map<std::string, std::uintmax_t> files;
  for (const auto& entry : fs::recursive_directory_iterator(letters)) {
    if (entry.is_regular_file()) {
      // Relative keys let trees under different roots compare equal.
      files[fs::relative(entry.path(), letters).string()] = entry.file_size();
    }
  }
  return files;
}

}  // namespace classement::bench
