/*
 * Lays out an invented installation, its Paradox tables and its letter files behind Windows paths,
 * and later compares the disk with the list of letters that came out of it. BuildPractice makes
 * the folders first, then the settings and marker tables, then one table row per letter and,
 * unless the letter is to be missing, its file. The returned list is what CheckLetters takes.
 * LetterContent joins the two halves: both recompute the bytes from it, so a change there makes
 * practices already on disk look lost or damaged.
 */
#include "tools/sample-practice/Practice.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>

#include "engine/paradox/testing/ProductTables.h"
#include "engine/paradox/testing/TableWriter.h"
#include "platform/WindowsPath.h"

namespace classement::practice {

namespace {

const char* const kAppPathsKey =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vantrope.exe";

// Creates the folder if needed, then asks for its native path, in that order because the lookup
// needs an existing folder. Both failures throw, so callers receive a usable path.
std::string NativeFolder(FileSystem& files, const std::string& folder) {
  const Status made = files.ForceFolders(folder);
  if (!made.ok()) {
    throw std::runtime_error("Impossible de créer " + folder + " : " + made.description());
  }
  auto native = files.NativePathOfFolder(folder);
  if (!native) throw std::runtime_error("Dossier introuvable : " + folder);
  return *native;
}

// The names the product gave letters over the years: the stored name, or the stored name's
// prefix (up to its first dot) followed by HED, HE, H or nothing.
std::string DerivedName(const std::string& stored, int which) {
  // For "C100003.odt" the prefix is "C100003.", so `which` 0 gives "C100003.HED" and 3 gives
  // "C100003.". That last dot is dropped when the file is written. Drawn names have a dot, so
  // their prefix is not empty.
  const auto dot = stored.find('.');
  const std::string prefix = dot == std::string::npos ? std::string() : stored.substr(0, dot + 1);
  static const char* const kEndings[] = {"HED", "HE", "H", ""};
  return prefix + kEndings[which % 4];
}

// The patient of each row when patients have 1 to `most` letters each, k letters being 1/k as
// likely as one: patients numbered from 1 in the order drawn (the last one cut to what remains),
// their rows shuffled. A generator of its own, so the other draws are those of the even layout.
std::vector<std::string> SkewedPatients(int letters, int most, std::uint32_t seed) {
  std::mt19937 random(seed ^ 0x5A17E5u);
  std::vector<double> weights;
  for (int k = 1; k <= most; ++k) weights.push_back(1.0 / k);
  // With `most` 3 the weights are 1, 1/2 and 1/3, which makes one letter 6/11 likely, two 3/11 and
  // three 2/11. The distribution returns an index from 0, hence the 1 added to each draw.
  std::discrete_distribution<int> letters_of(weights.begin(), weights.end());
  std::vector<std::string> rows;
  // A negative count would turn into a huge size without the max; with it, the result is simply
  // empty.
  rows.reserve(static_cast<std::size_t>(std::max(letters, 0)));
  for (int patient = 1; static_cast<int>(rows.size()) < letters; ++patient) {
    // With 5 letters asked and 3 rows filled, a draw of 4 is cut to 2, so the result has exactly
    // `letters` rows.
    const int count = std::min(1 + letters_of(random), letters - static_cast<int>(rows.size()));
    rows.insert(rows.end(), static_cast<std::size_t>(count), std::to_string(patient));
  }
  // Uses the same generator after the draws, so the order also follows from the seed. The standard
  // leaves the algorithms of shuffle and the distributions open, so another standard library may
  // give another layout for the same seed.
  std::shuffle(rows.begin(), rows.end(), random);
  return rows;
}

// Scrambles 64 bits by unsigned arithmetic that wraps, with no state and the same result on every
// platform. Each step can be undone, so different inputs give different outputs. Zero stays zero.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

}  // namespace

// Replaces the file, and makes its folder when it is missing. The content goes out in binary mode,
// so line ends stay as given.
void WriteFile(FileSystem& files, const std::string& path, const std::string& content) {
  const std::string folder = NativeFolder(files, ExtractFilePath(path));
  std::string name = ExtractFileName(path);
  // Windows drops a dot at the end of a file name, so "C100003." has to lie on disk as "C100003"
  // to be found under its Windows path.
  if (!name.empty() && name.back() == '.') name.pop_back();
  std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing flushes the buffer, so the test that follows also sees a write that fails only then,
  // such as on a full disk.
  out.close();
  if (!out) throw std::runtime_error("Écriture impossible : " + path);
}

std::string LetterContent(const Letter& letter) {
  std::string content;
  content.reserve(letter.size);
  const std::string head = "Courrier " + std::to_string(letter.letters_id) + " du patient " +
                           letter.patient_id + "\n";
  // The heading is cut when the letter is shorter: id 7 with size 12 gives "Courrier 7 d". The
  // result is exactly `size` bytes long, and empty for 0.
  content += head.substr(0, letter.size);
  std::uint64_t state = static_cast<std::uint64_t>(letter.letters_id) * 0x9E3779B97F4A7C15ULL;
  while (content.size() < letter.size) {
    // Each byte comes from the state the previous one left, as a letter from a to z. The 1 added
    // keeps a state of zero from staying zero for the rest of the content.
    state = Mix(state + 1);
    content.push_back(static_cast<char>('a' + state % 26));
  }
  return content;
}

std::vector<Letter> BuildPractice(FileSystem& files, Registry& registry,
                                  const PracticeOptions& options) {
  const std::string install = WithTrailingBackslash(options.install_folder);
  const std::string database = WithTrailingBackslash(options.database_folder);

  NativeFolder(files, install);
  if (options.register_app_path) {
    auto key = registry.OpenKey(kAppPathsKey, /*create=*/true);
    key->WriteString("", install + "Vantrope.exe");
    key->WriteString("Path", install);
  }
  if (options.program_file) WriteFile(files, install + "Vantrope.exe", "MZ sample program\n");
  if (options.settings_file) {
    WriteFile(files, install + "Vantrope.ini",
              "[Database]\r\nServer=" + database + "\r\n[Options]\r\nLangue=FR\r\n");
  }

  // TableWriter and the table helpers take native paths, whereas WriteFile takes Windows ones, so
  // both forms of the folder are kept.
  const std::string native_database = NativeFolder(files, database);
  if (options.version_file) {
    WriteFile(files, database + "VANTROPE.VER", options.version_file_text);
  }
  if (options.marker_tables) paradox::WriteMarkerTables(native_database);
  // The VERSION table is written in any case, with the PROGRAMME row; only the DATABASE row
  // depends on the options.
  std::vector<std::pair<std::string, int>> modules = {{"PROGRAMME", 512}};
  if (options.version) modules.emplace_back("DATABASE", *options.version);
  paradox::WriteVersionTable(native_database, modules);

  // Letters: one table row each, its file placed as the options ask.
  std::mt19937 random(options.seed);
  // Both ends are included, so `percent(random) < 15` holds for 15 values out of 100; 0 never
  // holds and 100 does for each draw.
  std::uniform_int_distribution<int> percent(0, 99);
  const std::string letters_folder = database + "Letters\\";
  const std::string native_letters = NativeFolder(files, letters_folder);
  // Patients whose folder has been made in this run, so that it is created once and not for each
  // of their letters.
  std::set<std::string> patient_folders;
  paradox::WriterOptions table_options;
  table_options.block_size_kib = options.block_size_kib;
  auto table = paradox::TableWriter::Create(native_database + "/LETTERS.DB",
                                            paradox::LettersColumns(), table_options);
  std::vector<Letter> letters;
  letters.reserve(static_cast<std::size_t>(options.letters) + options.extra_letters.size());
  static const char* const kExtensions[] = {".doc", ".rtf", ".DOC", ".txt", ".odt"};
  const std::vector<std::string> skewed =
      options.most_letters_per_patient > 0
          ? SkewedPatients(options.letters, options.most_letters_per_patient, options.seed)
          : std::vector<std::string>();
  const int drawn = options.letters;
  const int rows = drawn + static_cast<int>(options.extra_letters.size());
  for (int i = 0; i < rows; ++i) {
    // Extra rows follow the drawn ones: with 2000 drawn, the first gets id 2001 whatever id it
    // came with. They use no random draws, so adding some leaves the drawn letters as they were.
    if (i >= drawn) {
      Letter letter = options.extra_letters[static_cast<std::size_t>(i - drawn)];
      letter.letters_id = i + 1;
      if (letter.size == 0) letter.size = options.letter_size;
      if (letter.name_on_disk.empty()) letter.name_on_disk = letter.file_name;
      // An empty patient id is a row without one (NULL).
      table->AddRow({std::nullopt,
                     letter.patient_id.empty() ? std::nullopt : std::optional<std::string>(letter.patient_id),
                     letter.file_name, "2024-03-01", "Courrier " + std::to_string(letter.letters_id), "1", "True"});
      if (letter.placement != Placement::kMissing) {
        std::string folder = letters_folder;
        if (letter.placement == Placement::kPatientFolder) folder += letter.patient_id + "\\";
        WriteFile(files, folder + letter.name_on_disk, LetterContent(letter));
      }
      letters.push_back(std::move(letter));
      continue;
    }
    Letter letter;
    letter.letters_id = i + 1;
    // An empty `skewed` selects the even layout. There `patients` must be at least 1, since it is
    // the divisor. Row 0 goes to patient 1, because Mix(0) is 0.
    letter.patient_id = !skewed.empty()
        ? skewed[static_cast<std::size_t>(i)]
        : std::to_string(1 + static_cast<int>(Mix(static_cast<std::uint64_t>(i)) %
                                              static_cast<std::uint64_t>(options.patients)));
    // Row 7 becomes "C100007.DOC" with id 8. The row number makes the stored names distinct.
    letter.file_name = "C" + std::to_string(100000 + i) + kExtensions[i % 5];
    letter.size = options.letter_size;
    letter.name_on_disk = letter.file_name;
    // One roll decides both cases: with 3 missing and 5 placed, 0 to 2 is missing, 3 to 7 lies in
    // the patient folder, and 8 to 99 keeps the default, the letters folder. The order and number
    // of draws per letter fix the layout for a seed, so a draw added here changes the letters
    // after it.
    const int roll = percent(random);
    if (roll < options.missing_percent) {
      letter.placement = Placement::kMissing;
    } else if (roll < options.missing_percent + options.placed_percent) {
      letter.placement = Placement::kPatientFolder;
    }
    if (percent(random) < options.derived_percent) {
      letter.name_on_disk = DerivedName(letter.file_name, percent(random));
    }
    // A missing letter gets its row too; only its file is left out.
    table->AddRow({std::nullopt, letter.patient_id, letter.file_name, "2024-03-01",
                   "Courrier " + std::to_string(letter.letters_id), "1", "True"});

    std::string folder;
    if (letter.placement == Placement::kLettersFolder) {
      folder = native_letters;
    } else if (letter.placement == Placement::kPatientFolder) {
      folder = native_letters + "/" + letter.patient_id;
      if (patient_folders.insert(letter.patient_id).second) {
        std::filesystem::create_directories(folder);
      }
    }
    // An empty folder stands for a missing letter. The path is already native, so WriteFile's rule
    // about the last dot is repeated here.
    if (!folder.empty()) {
      std::string name = letter.name_on_disk;
      if (!name.empty() && name.back() == '.') name.pop_back();
      const std::string content = LetterContent(letter);
      std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
      out.write(content.data(), static_cast<std::streamsize>(content.size()));
      if (!out) throw std::runtime_error("Écriture impossible : " + folder + "/" + name);
    }
    letters.push_back(std::move(letter));
  }
  table->Finish();
  return letters;
}

CheckReport CheckLetters(FileSystem& files, const std::string& database_folder,
                         const std::vector<Letter>& letters) {
  CheckReport report;
  const std::string letters_folder = WithTrailingBackslash(database_folder) + "Letters\\";
  // Gives nothing when the path leads to no file, which differs from an empty text for a file
  // without bytes.
  auto read = [&](const std::string& path) -> std::optional<std::string> {
    auto native = files.NativePathOfFile(path);
    if (!native) return std::nullopt;
    std::ifstream in(*native, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const Letter& letter : letters) {
    const std::string content = LetterContent(letter);
    const std::string patient = letters_folder + letter.patient_id + "\\";
    // Counted from the list alone, without a look at the disk. Each letter adds to exactly one of
    // missing_before, in_place, still_waiting and lost, so these four add up to the length of the
    // list.
    if (letter.placement == Placement::kMissing) {
      ++report.missing_before;
      continue;
    }
    const auto placed = read(patient + letter.file_name);
    if (placed && *placed == content) {
      ++report.in_place;
      continue;
    }
    // Not in place yet: its file must still be intact where a later run looks for it.
    bool waiting = false;
    // Looks under the name on disk, which may be a derived one, in both folders, since a letter
    // can begin in either.
    for (const std::string& folder : {letters_folder, patient}) {
      const auto found = read(folder + letter.name_on_disk);
      if (found && *found == content) waiting = true;
    }
    if (waiting) {
      ++report.still_waiting;
    } else {
      ++report.lost;
      report.problems.push_back("courrier " + std::to_string(letter.letters_id) + " (" +
                                letter.file_name + ") perdu");
    }
    // Comes on top of the count above: a cut-off copy whose source is intact is both waiting and
    // damaged, and one whose source is gone is both lost and damaged, with two problem lines.
    if (placed && *placed != content) {
      ++report.damaged;
      report.problems.push_back("courrier " + std::to_string(letter.letters_id) + " (" +
                                letter.file_name + ") endommagé dans le dossier du patient");
    }
  }
  if (auto native = files.NativePathOfFolder(letters_folder)) {
    std::error_code error;
    // The forms that take an error code do not throw, so a folder that cannot be read ends the
    // count early and the rest of the report still stands.
    for (auto it = std::filesystem::recursive_directory_iterator(*native, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (error) break;
      // rfind from position 0 tests whether the name starts with the prefix. Patient folders are
      // searched too.
      if (it->path().filename().string().rfind("~classement-", 0) == 0) ++report.temporary_files;
    }
  }
  return report;
}

}  // namespace classement::practice
