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
};

// Lays out the practice, runs the utility clicking "Exécuter", runs the ideal loop over a copy,
// prints the figures. Returns the process exit status: 0 when the run ended normally, showed no
// error and left the letters exactly as the ideal loop did.
int RunBinaryBenchmark(const BinaryRunOptions& options);

}  // namespace classement::bench
