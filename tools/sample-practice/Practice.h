// Sample practices: a product installation, its database and its letters, laid out in a prefix.
//
// Used by the demo, the end-to-end tests, the reliability harnesses and the benchmarks. A practice
// is described by PracticeOptions; BuildPractice lays it out and returns the letters it wrote, and
// CheckLetters tells, letter by letter, whether each lies in its patient folder under its stored
// name with its original bytes. Letter contents are derived from the letter's id, so a check needs
// nothing but the list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Registry.h"

namespace classement::practice {

// Where a letter's file lies before the run.
enum class Placement {
  kLettersFolder,   // Letters\<name on disk>
  kPatientFolder,   // Letters\<patient>\<name on disk>
  kMissing,         // nowhere
};

struct Letter {
  std::int64_t letters_id = 0;
  std::string patient_id;
  std::string file_name;     // the stored name
  std::string name_on_disk;  // the stored name or one of its derived names
  Placement placement = Placement::kLettersFolder;
  std::uint32_t size = 0;    // bytes of content
};

struct PracticeOptions {
  // Installation.
  std::string install_folder = "C:\\Quorvane\\";
  bool register_app_path = true;      // the App Paths key, naming install_folder
  bool program_file = true;           // Vantrope.exe in install_folder
  bool settings_file = true;          // Vantrope.ini naming database_folder
  // Database.
  std::string database_folder = "C:\\Quorvane\\Base\\";
  bool version_file = true;           // VANTROPE.VER
  std::string version_file_text = "[DBKERNEL]\r\n[Troubles]\r\nInitBDESettings=0\r\n";
  bool marker_tables = true;          // the five tables that mark a Paradox folder
  std::optional<int> version = 430;   // the DATABASE row of VERSION; nullopt: no such row
  // Letters.
  int letters = 2000;
  int patients = 200;                 // each letter's patient drawn evenly among them...
  int most_letters_per_patient = 0;   // ...unless this is not 0: then each patient gets 1 to this
                                      // many letters, k letters being 1/k as likely as one (a few
                                      // patients with many letters, most with a few), `patients`
                                      // is ignored and the rows take the patients in a shuffled order
  std::uint32_t letter_size = 2048;
  int derived_percent = 15;           // under .HED, .HE, .H or no extension
  int missing_percent = 3;
  int placed_percent = 5;             // already in their patient folder
  std::uint32_t seed = 1;
  // Rows of one's own after the drawn ones (their ids follow; a row whose placement is kMissing
  // may still find the file of another row of the same name). Their files are written as placed.
  std::vector<Letter> extra_letters;
  int block_size_kib = 32;            // of the LETTERS table
};

// Lays out the practice in the prefix that `files` and `registry` reach; the drives named by the
// options' folders must exist (the file system never creates a drive). Existing files are
// replaced. Throws std::runtime_error with a message when something cannot be written.
std::vector<Letter> BuildPractice(FileSystem& files, Registry& registry,
                                  const PracticeOptions& options);

// Writes `content` to the file at a Windows path whose folder exists.
void WriteFile(FileSystem& files, const std::string& path, const std::string& content);

// The bytes of a letter (derived from its id and size).
std::string LetterContent(const Letter& letter);

struct CheckReport {
  int in_place = 0;        // in the patient folder under the stored name, bytes intact
  int still_waiting = 0;   // not yet in place, but its file is intact somewhere the run finds it
  int missing_before = 0;  // had no file before the run
  int lost = 0;            // had a file and it is nowhere intact
  int damaged = 0;         // a file under the stored name with other bytes
  std::vector<std::string> problems;  // one line per lost or damaged letter
  int temporary_files = 0; // leftovers of an interrupted copy
};

// Checks every letter of the list against the disk.
CheckReport CheckLetters(FileSystem& files, const std::string& database_folder,
                         const std::vector<Letter>& letters);

}  // namespace classement::practice
