// The utility itself, run headless over a sample practice, timed against the least work that
// could reach the same end over an identical copy of its letters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace classement::bench {

struct BinaryRunOptions {
  std::string binary;               // the classement-courriers executable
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
int RunBinaryBenchmark(const BinaryRunOptions& options);

}  // namespace classement::bench
