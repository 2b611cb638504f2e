// The utility itself, run headless over a sample practice, timed against the least work that
// could reach the same end over an identical copy of its letters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace classement::bench {

// How the practice's letters are spread. kVaried: patients with 1 to 50 letters each (a few with
// many, most with a few; see practice::PracticeOptions), a tenth of the files under a derived name,
// one row in twenty without a file, the rest plain. kEven: the layout of the earlier figures, ten
// letters a patient on average drawn evenly, 15 % derived names, 3 % missing, 5 % already in their
// patient folder.
enum class PracticeLayout { kVaried, kEven };

struct BinaryRunOptions {
  std::string binary;               // the classement-courriers executable
  std::string self;                 // this benchmark, run again to count the ideal loop's calls
  std::string mode = "local";       // the name of the file system the runs meet, for the figures
  PracticeLayout layout = PracticeLayout::kVaried;
  std::filesystem::path seen_at;    // when not empty, the runs reach `dir` through this folder
                                    // (a share mounting it): the copies are made in `dir`, the
                                    // program and the loop work through `seen_at`
  bool count_calls = true;          // one more round under strace, counting file-system calls
  std::size_t letters = 100000;
  std::uint32_t letter_bytes = 20 * 1024;
  std::filesystem::path dir;        // where the practice is laid out
  bool keep = false;                // leave the practice on disk
  int rounds = 3;                   // pairs of runs, each over fresh copies
  std::size_t growth_from = 0;      // when not 0, a practice of this many letters too, its rounds
                                    // alternating with the other's, and the growth of the cost
};

// Lays out the practice once; then, for each round, runs the utility clicking "Exécuter" over a
// fresh copy of it and the ideal loop over a fresh copy of its letters (the two in turn first, so
// that neither always meets the disk as the other left it), and prints the figures of each round
// and the median ratio. With `growth_from`, two practices are laid out and their rounds alternate,
// and the growth of the median cost a letter from the smaller to the larger is printed too. Copies
// are hard links: the run and the loop rename letters, they never write into them. Returns the
// process exit status: 0 when every run ended normally, showed no error and left the letters
// exactly as the ideal loop did.
// With `count_calls`, one more round over fresh copies runs each side under strace (untimed: the
// tracing slows it) and prints the file-system calls each made on the practice, a letter, by kind,
// and their ratio. The last lines printed, one a practice, "summary<TAB>mode<TAB>letters<TAB>run s
// <TAB>ideal s<TAB>ratio<TAB>calls a letter, run<TAB>ideal<TAB>ratio" (medians over the rounds; "-"
// for calls not counted), are for scripts gathering the figures of several modes.
int RunBinaryBenchmark(const BinaryRunOptions& options);

}  // namespace classement::bench
