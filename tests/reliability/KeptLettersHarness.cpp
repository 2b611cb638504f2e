// kept-letters-harness: randomized practices where relocating a letter meets what could destroy
// one, each relocated row by row, then every letter looked for.
//
// Each try lays out a few patients' rows whose letters lie in the letters folder or in the patient
// folder, under the stored name or a derived one, and mixes in, at random:
//   - a different file (another letter) under the stored name or the candidate's name in the
//     patient folder, or a file with the same bytes there;
//   - letters named like temporary files ("~classement-XXXXXX.tmp"), in both folders;
//   - letters that are symbolic links to a file outside the letters tree;
//   - letters saved again while they are copied (each save lands after a copy reached the disk);
// and takes the rename path or the copy path (moves between two disks). After the rows, every
// content laid out must still be in a file under the database folder (a saved letter: its last
// content), every link still a link to its file, and the linked files never copied into the tree.
//
//   kept-letters-harness [--tries N] [--rows N] [--seed S]
//
// The last line is "figures: tries=... letters=... differing=... same_bytes=... temporary_named=...
// links=... saved_during_copy=... set_aside=... lost=... linked_copies=..."; exits 0 when lost and
// linked_copies are 0.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/DiskCalls.h"
#include "platform/linux/LinuxFileSystem.h"
#include "reclassify/Reclassification.h"
#include "tests/reclassify/Fakes.h"
#include "tests/reliability/Scratch.h"

using namespace classement;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDatabase = "C:\\Base\\";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Saves a letter again each time a copy of it reaches the disk, as long as it has saves left. The
// letter is known by the first bytes the copy writes (every content starts with its own mark).
class Saver final : public platform_linux::DiskCalls {
 public:
  struct Letter {
    fs::path source;
    int saves_left = 0;
    std::string content;  // what the letter holds now
  };
  std::map<std::string, Letter> by_mark;  // mark -> letter
  std::map<std::string, std::string> marks_of_temporaries;

  int Write(int fd, const std::string& temporary, const char* data, std::size_t size, std::size_t& put) override {
    const int error = DiskCalls::Write(fd, temporary, data, size, put);
    if (error == 0 && !marks_of_temporaries.contains(temporary)) {
      const std::string bytes(data, put);
      const auto end = bytes.find('|');
      if (end != std::string::npos) marks_of_temporaries[temporary] = bytes.substr(0, end);
    }
    return error;
  }
  int SyncFile(int fd, const std::string& temporary) override {
    const int error = DiskCalls::SyncFile(fd, temporary);
    if (error != 0) return error;
    const auto mark = marks_of_temporaries.find(temporary);
    if (mark == marks_of_temporaries.end()) return 0;
    const auto letter = by_mark.find(mark->second);
    if (letter == by_mark.end() || letter->second.saves_left == 0) return 0;
    --letter->second.saves_left;
    std::ofstream(letter->second.source, std::ios::app) << " saved";
    letter->second.content += " saved";
    return 0;
  }
};

struct Figures {
  long tries = 0, letters = 0, differing = 0, same_bytes = 0, temporary_named = 0, links = 0,
       saved_during_copy = 0, set_aside = 0, lost = 0, linked_copies = 0;
};

void OneTry(std::mt19937& random, int rows, long try_number, Figures& figures) {
  reliability::ScratchFolder scratch("kept");
  const fs::path base = scratch.path() / "drive_c" / "Base";
  const fs::path letters = base / "Letters";
  const fs::path outside = scratch.path() / "outside";
  fs::create_directories(letters);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

  std::vector<std::string> must_remain;               // contents
  std::map<std::string, fs::path> links;               // link name -> the file it leads to
  std::set<std::string> linked_contents;
  Saver saver;
  std::vector<std::pair<std::string, std::string>> table;  // patient id, stored name
  std::set<std::string> used;                              // patient/name pairs already laid

  for (int row = 0; row < rows; ++row) {
    const std::string patient = std::to_string(1 + pick(4));
    std::string stem = pick(5) == 0 ? "~classement-" + std::to_string(100000 + pick(900000)) : "L" + std::to_string(row);
    const bool temporary_named = stem.starts_with("~");
    const std::string stored = stem + (temporary_named ? ".tmp" : ".doc");
    const std::string derived = stem + ".HED";
    if (!used.insert(patient + "/" + stem).second || !used.insert(stem).second) continue;
    const std::string mark = "t" + std::to_string(try_number) + "r" + std::to_string(row);
    const std::string content = mark + "|letter of row " + std::to_string(row);
    const bool in_letters_folder = pick(4) != 0;
    const bool under_derived = pick(3) == 0;
    const std::string found_name = under_derived ? derived : stored;
    const fs::path where = (in_letters_folder ? letters : letters / patient) / found_name;

    ++figures.letters;
    if (temporary_named) ++figures.temporary_named;
    if (in_letters_folder && pick(5) == 0) {
      // A link to a file outside the tree.
      const fs::path target = outside / (mark + ".txt");
      WriteAll(target, mark + "|outside file");
      fs::create_symlink(target, where);
      links[found_name] = target;
      linked_contents.insert(mark + "|outside file");
      ++figures.links;
    } else {
      WriteAll(where, content);
      if (in_letters_folder && pick(4) == 0) {
        const int saves = 1 + pick(5);
        saver.by_mark[mark] = Saver::Letter{where, saves, content};
        ++figures.saved_during_copy;
      } else {
        must_remain.push_back(content);
      }
    }
    // Something else in the patient folder under the names the relocation may delete.
    if (in_letters_folder) {
      const int other = pick(4);
      if (other == 1 || other == 2) {
        const std::string other_name = under_derived && other == 2 ? derived : stored;
        const std::string other_content = mark + "o|another letter under " + other_name;
        WriteAll(letters / patient / other_name, other_content);
        must_remain.push_back(other_content);
        ++figures.differing;
      } else if (other == 3 && links.count(found_name) == 0 && saver.by_mark.count(mark) == 0) {
        WriteAll(letters / patient / stored, content);
        ++figures.same_bytes;
      }
    }
    table.emplace_back(patient, stored);
  }

  platform_linux::LinuxFileSystem files(scratch.path().string());
  files.SetMovesByCopy(pick(2) == 0);
  files.SetDiskCalls(saver);
  testing::Log log;
  testing::LoggingDialogs dialogs(log);
  const std::string aside = SetAsideFolder(kDatabase, 0);
  for (const auto& [patient, stored] : table) {
    (void)files.ForceFolders(std::string(kDatabase) + "Letters\\" + patient);
    RelocateLetter(files, dialogs, kDatabase, patient, stored, aside);
  }
  figures.set_aside += static_cast<long>(dialogs.set_aside.size());
  // A letter saved during its copy must be there with its last content.
  for (const auto& [mark, letter] : saver.by_mark) must_remain.push_back(letter.content);

  // Every file under the database folder, and every link.
  std::multiset<std::string> contents;
  std::set<fs::path> link_targets;
  for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_symlink()) {
      link_targets.insert(fs::read_symlink(it->path()));
    } else if (it->is_regular_file()) {
      contents.insert(ReadAll(it->path()));
    }
  }
  for (const std::string& content : must_remain) {
    if (contents.count(content) == 0) {
      ++figures.lost;
      std::cerr << "lost: " << content << "\n";
    }
  }
  for (const auto& [name, target] : links) {
    if (link_targets.count(target) == 0 || ReadAll(target).find("|outside file") == std::string::npos) {
      ++figures.lost;
      std::cerr << "link lost: " << name << "\n";
    }
  }
  for (const std::string& content : linked_contents) {
    if (contents.count(content) != 0) {
      ++figures.linked_copies;
      std::cerr << "linked file copied into the tree: " << content << "\n";
    }
  }
  ++figures.tries;
}

}  // namespace

int main(int argc, char** argv) {
  long tries = 200;
  int rows = 24;
  unsigned seed = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--tries") tries = std::atol(argv[i + 1]);
    else if (option == "--rows") rows = std::atoi(argv[i + 1]);
    else if (option == "--seed") seed = static_cast<unsigned>(std::atol(argv[i + 1]));
    else {
      std::cerr << "usage: kept-letters-harness [--tries N] [--rows N] [--seed S]\n";
      return 2;
    }
  }
  std::mt19937 random(seed);
  Figures figures;
  for (long t = 0; t < tries; ++t) OneTry(random, rows, t, figures);
  std::cout << "figures: tries=" << figures.tries << " letters=" << figures.letters
            << " differing=" << figures.differing << " same_bytes=" << figures.same_bytes
            << " temporary_named=" << figures.temporary_named << " links=" << figures.links
            << " saved_during_copy=" << figures.saved_during_copy << " set_aside=" << figures.set_aside
            << " lost=" << figures.lost << " linked_copies=" << figures.linked_copies << std::endl;
  return figures.lost == 0 && figures.linked_copies == 0 ? 0 : 1;
}
