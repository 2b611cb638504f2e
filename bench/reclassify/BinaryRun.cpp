#include "bench/reclassify/BinaryRun.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/reclassify/CallCount.h"
#include "bench/reclassify/CpuTime.h"
#include "bench/reclassify/IdealLoop.h"
#include "platform/Platform.h"
#include "tools/sample-practice/Practice.h"

namespace classement::bench {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr char kDoneText[] = "La modification des courriers est termin";

struct ProgramRun {
  int exit_status = -1;        // the exit code, or -1 when killed by a signal
  double whole_seconds = 0;    // from the start of the process to its end
  double run_seconds = 0;      // from the click on "Exécuter" to the end message
  bool ended_normally = false; // the end message was shown
  int error_messages = 0;
  long peak_rss_kib = 0;        // at the end message (0 when it never came)
  std::string first_error;
  CpuTime run_cpu;              // the process's processor time from the click to the end message
};

// The peak resident size of a live process's own memory (VmHWM), in KiB; 0 when unknown. The
// rusage of a child is no use here: it keeps the high-water mark of the memory the child shared
// with this process between fork and exec, and this process holds the whole plan of the practice.
long PeakResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// The processor time a live process has used so far (clock-tick precision); zero when unknown.
CpuTime CpuTimeOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The command name may hold blanks: the fields are counted from the ")" that closes it.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) user = std::stoull(field);
    if (number == 15) system = std::stoull(field);
  }
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  return {static_cast<double>(user) / tick, static_cast<double>(system) / tick};
}

// Runs the program headless on the prefix, answering "click BtExecuter" at its first idle point,
// and times it from its transcript as the lines arrive (each line is flushed when written).
ProgramRun RunProgram(const std::string& binary, const fs::path& prefix, const fs::path& answers,
                      int timeout_seconds) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Ends with the benchmark (stopped by a signal, say) rather than working on alone, perhaps on
    // a share about to be unmounted.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(out[1], STDOUT_FILENO);
    setenv("CLASSEMENT_PREFIX", prefix.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(binary.c_str(), binary.c_str(), "--headless", "--answers", answers.c_str(),
          static_cast<char*>(nullptr));
    std::perror(binary.c_str());
    _exit(127);
  }
  close(out[1]);
  // A program stuck on a share that stopped answering is killed after the time limit.
  std::mutex watching;
  std::condition_variable stop;
  bool over = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(watching);
    if (!stop.wait_for(lock, std::chrono::seconds(timeout_seconds), [&] { return over; })) {
      std::fprintf(stderr, "bench-reclassify: the program ran more than %d s: killed\n", timeout_seconds);
      kill(child, SIGKILL);
    }
  });
  ProgramRun result;
  FILE* transcript = fdopen(out[0], "r");
  char* line = nullptr;
  size_t capacity = 0;
  Clock::time_point clicked = start;
  Clock::time_point done = start;
  bool idle_seen = false;
  CpuTime at_click;
  while (getline(&line, &capacity, transcript) > 0) {
    const std::string text(line);
    const Clock::time_point now = Clock::now();
    if (!idle_seen && text.find("\"event\":\"idle\"") != std::string::npos) {
      idle_seen = true;  // the answer is read and the click made right after this line
      clicked = now;
      at_click = CpuTimeOf(child);
    }
    if (text.find("\"kind\":\"error\"") != std::string::npos) {
      if (result.error_messages++ == 0) result.first_error = text;
    }
    if (text.find(kDoneText) != std::string::npos) {
      result.ended_normally = true;
      done = now;
      result.peak_rss_kib = PeakResidentKib(child);  // the run is over; the program only closes now
      const CpuTime at_end = CpuTimeOf(child);
      result.run_cpu = {at_end.user - at_click.user, at_end.system - at_click.system};
    }
  }
  free(line);
  fclose(transcript);
  {
    std::lock_guard<std::mutex> lock(watching);
    over = true;  // the child is not reaped yet: its id cannot have gone to another process
  }
  stop.notify_all();
  watchdog.join();
  int status = 0;
  waitpid(child, &status, 0);
  result.whole_seconds = Seconds(Clock::now() - start);
  result.run_seconds = Seconds(done - clicked);
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Deletes a tree in a process of its own: removing a million files takes minutes, and nothing
// waits for it.
void RemoveInBackground(const fs::path& root) {
  const fs::path doomed = root.string() + ".removing";
  std::error_code error;
  fs::rename(root, doomed, error);
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    if (fork() == 0) {
      // Holds none of the benchmark's output: whoever reads it (a pipe to tee, ctest) sees its end
      // when the benchmark ends, not minutes later.
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execl("/bin/rm", "rm", "-rf", (error ? root : doomed).c_str(), static_cast<char*>(nullptr));
    }
    _exit(0);
  }
  if (child > 0) waitpid(child, nullptr, 0);
}

struct Round {
  ProgramRun run;
  double ideal_seconds = 0;
  CpuTime ideal_cpu;
  bool identical = false;
};

// A round's fresh copies and where each side reaches them.
struct RoundCopies {
  fs::path prefix;                   // the program's prefix (CLASSEMENT_PREFIX), always local
  fs::path ideal_base;               // the loop's database folder, as the loop reaches it
  fs::path run_letters;              // both letters folders, local, to compare the end states
  fs::path ideal_letters;
  std::vector<std::string> run_folders;    // where the program's calls count: its drive C:
  std::vector<std::string> ideal_folders;  // where the loop's calls count
};

// The path at which the runs reach a local path under `options.dir`.
fs::path SeenAt(const BinaryRunOptions& options, const fs::path& local) {
  if (options.seen_at.empty()) return local;
  return options.seen_at / fs::relative(local, options.dir);
}

// A folder as text, and its resolved form when it differs (strace names descriptors by the latter).
void AddFolder(std::vector<std::string>& folders, const fs::path& folder) {
  folders.push_back(folder.string());
  std::error_code error;
  const fs::path resolved = fs::canonical(folder, error);
  if (!error && resolved != folder) folders.push_back(resolved.string());
}

// Fresh hard-linked copies of the practice under `dir`. The loop's copy lies as deep below the
// round's folder as the program's (prefix/drive_c/...): the kernel walks every folder of a path a
// rename names, and an identical copy means that too. On a share, the program's drive C: is a
// link from its local prefix to its copy on the share, as a mapped network drive would be: the
// utility's own data (the registry, the reports) stay on the workstation.
RoundCopies CopyRound(const BinaryRunOptions& options, const fs::path& practice_prefix,
                      const fs::path& database_folder, const fs::path& dir) {
  RoundCopies copies;
  copies.prefix = dir / "prefix";
  constexpr auto kLinks = fs::copy_options::recursive | fs::copy_options::create_hard_links;
  fs::create_directories(copies.prefix);
  fs::path drive_c = copies.prefix / "drive_c";
  if (!options.seen_at.empty()) {
    drive_c = dir / "share" / "drive_c";
    fs::create_directories(drive_c.parent_path());
  }
  for (const auto& entry : fs::directory_iterator(practice_prefix)) {
    const bool is_drive_c = entry.path().filename() == "drive_c";
    fs::copy(entry.path(), is_drive_c ? drive_c : copies.prefix / entry.path().filename(), kLinks);
  }
  if (!options.seen_at.empty()) fs::create_directory_symlink(SeenAt(options, drive_c), copies.prefix / "drive_c");
  copies.run_letters = drive_c / database_folder.lexically_relative("drive_c") / "Letters";
  AddFolder(copies.run_folders, copies.prefix / "drive_c");
  AddFolder(copies.run_folders, SeenAt(options, drive_c));

  const fs::path ideal_base = dir / "ideal" / database_folder;
  fs::create_directories(ideal_base);
  fs::copy(practice_prefix / database_folder / "Letters", ideal_base / "Letters", kLinks);
  copies.ideal_letters = ideal_base / "Letters";
  copies.ideal_base = SeenAt(options, ideal_base);
  AddFolder(copies.ideal_folders, copies.ideal_base);
  sync();  // nothing written before either run lands on the disk during it
  return copies;
}

// The time limit of one run of the program or of the loop.
int TimeLimitSeconds(std::size_t letters) { return 300 + static_cast<int>(letters / 50); }

// One round over fresh copies of the practice under `dir`: the program and the ideal loop, in the
// order asked.
Round RunRound(const BinaryRunOptions& options, const fs::path& practice_prefix,
               const fs::path& database_folder, const std::vector<LetterRow>& rows,
               const fs::path& answers, const fs::path& dir, bool ideal_first) {
  const RoundCopies copies = CopyRound(options, practice_prefix, database_folder, dir);
  Round round;
  const auto ideal = [&] {
    const Clock::time_point start = Clock::now();
    const CpuTime before = OwnCpuTime();
    IdealLoop(copies.ideal_base, rows);
    round.ideal_seconds = Seconds(Clock::now() - start);
    const CpuTime after = OwnCpuTime();
    round.ideal_cpu = {after.user - before.user, after.system - before.system};
  };
  if (ideal_first) ideal();
  round.run = RunProgram(options.binary, copies.prefix, answers, TimeLimitSeconds(rows.size()));
  if (!ideal_first) ideal();
  round.identical = Listing(copies.run_letters) == Listing(copies.ideal_letters);
  return round;
}

// Waits while an earlier run's practice is still being removed in `dir` (a million letters take
// minutes): that removal competes for the disk and the processors, and would weigh on whichever of
// the program and the loop it overlaps.
void WaitForEarlierRemovals(const fs::path& dir) {
  const auto removing = [&dir] {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("bench-reclassify-") && name.ends_with(".removing")) return true;
    }
    return false;
  };
  if (!removing()) return;
  std::printf("waiting for an earlier run's practice to be removed...\n");
  std::fflush(stdout);
  for (int seconds = 0; seconds < 1800 && removing(); ++seconds) sleep(1);
}

// A practice laid out once, copied afresh for every round.
struct LaidOut {
  fs::path root;
  fs::path prefix;
  fs::path database_folder;  // relative to the prefix
  std::vector<LetterRow> rows;
  fs::path answers;
  fs::path rows_file;        // the rows, for the loop run alone under strace
  int rounds_run = 0;
};

LaidOut LayOut(const BinaryRunOptions& options, std::size_t letter_count) {
  LaidOut laid;
  std::string pattern = (options.dir / "bench-reclassify-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed in " + options.dir.string());
  laid.root = pattern;
  laid.prefix = laid.root / "practice";

  practice::PracticeOptions shape;
  shape.letters = static_cast<int>(letter_count);
  shape.patients = std::max(1, shape.letters / 10);
  if (options.layout == PracticeLayout::kVaried) {
    shape.most_letters_per_patient = 50;
    shape.derived_percent = 10;
    shape.missing_percent = 5;
    shape.placed_percent = 0;
  }
  shape.letter_size = options.letter_bytes;
  shape.block_size_kib = 32;

  const Clock::time_point start = Clock::now();
  fs::create_directories(laid.prefix / "drive_c");  // the file system never creates a drive
  std::vector<practice::Letter> letters;
  {
    auto files = NewFileSystem(laid.prefix.string());
    auto registry = NewRegistry(laid.prefix.string());
    letters = practice::BuildPractice(*files, *registry, shape);
    const auto native = files->NativePathOfFolder(shape.database_folder);
    if (!native) throw std::runtime_error("database folder not found after writing it");
    laid.database_folder = fs::relative(*native, laid.prefix);
  }
  std::size_t in_letters = 0, in_patient = 0, missing = 0, derived = 0;
  std::map<std::string, int> letters_of;  // patient -> letters
  laid.rows.reserve(letters.size());
  for (const practice::Letter& letter : letters) {
    ++letters_of[letter.patient_id];
    laid.rows.push_back({std::to_string(letter.letters_id), letter.patient_id, letter.file_name});
    if (letter.placement == practice::Placement::kLettersFolder) ++in_letters;
    if (letter.placement == practice::Placement::kPatientFolder) ++in_patient;
    if (letter.placement == practice::Placement::kMissing) ++missing;
    if (letter.placement != practice::Placement::kMissing && letter.name_on_disk != letter.file_name) ++derived;
  }
  int most = 0;
  for (const auto& [patient, count] : letters_of) most = std::max(most, count);
  std::printf("practice (%s): %zu letters of %u bytes for %zu patients (1 to %d letters each): %zu in "
              "the letters folder, %zu in their patient folder, %zu missing; %zu under a derived name\n",
              options.layout == PracticeLayout::kVaried ? "varied" : "even", laid.rows.size(),
              options.letter_bytes, letters_of.size(), most, in_letters, in_patient, missing, derived);
  std::printf("laid out in %.1f s under %s\n", Seconds(Clock::now() - start), laid.root.c_str());
  std::fflush(stdout);
  laid.answers = laid.root / "answers.txt";
  std::ofstream(laid.answers) << "click BtExecuter\n";
  laid.rows_file = laid.root / "rows.tsv";
  WriteRows(laid.rows_file, laid.rows);
  return laid;
}

struct RoundFigures {
  double run_seconds = 0;  // from the click to the end message
  double ideal_seconds = 0;
  double program_us = 0;  // a letter, from the click to the end message
  double ideal_us = 0;
  double ratio = 0;
  long peak_rss_kib = 0;
  bool good = false;
};

// The next round over the practice, printed; the program and the loop take turns to go first.
RoundFigures RunNextRound(const BinaryRunOptions& options, LaidOut& laid) {
  const int number = ++laid.rounds_run;
  const bool ideal_first = number % 2 == 0;
  const Round round = RunRound(options, laid.prefix, laid.database_folder, laid.rows, laid.answers,
                               laid.root / ("round-" + std::to_string(number)), ideal_first);
  const ProgramRun& run = round.run;
  const double n = static_cast<double>(laid.rows.size());
  RoundFigures figures;
  figures.run_seconds = run.run_seconds;
  figures.ideal_seconds = round.ideal_seconds;
  figures.program_us = run.run_seconds * 1e6 / n;
  figures.ideal_us = round.ideal_seconds * 1e6 / n;
  figures.ratio = run.run_seconds / round.ideal_seconds;
  figures.peak_rss_kib = run.peak_rss_kib;
  std::printf("round %d of %zu letters, %s (%s first)\n", number, laid.rows.size(), options.mode.c_str(),
              ideal_first ? "ideal loop" : "program");
  std::printf("  program: %8.3f s whole (start, database, run, exit), exit status %d, %d error messages\n",
              run.whole_seconds, run.exit_status, run.error_messages);
  std::printf("  run:     %8.3f s  %7.2f us/letter  (from the click on Exécuter to the end message)\n",
              run.run_seconds, figures.program_us);
  std::printf("  ideal:   %8.3f s  %7.2f us/letter\n", round.ideal_seconds, figures.ideal_us);
  std::printf("  processor time, user + system: run %.2f + %.2f s, ideal %.2f + %.2f s\n",
              run.run_cpu.user, run.run_cpu.system, round.ideal_cpu.user, round.ideal_cpu.system);
  std::printf("  ratio run/ideal: %.2f, whole program/ideal: %.2f\n", figures.ratio,
              run.whole_seconds / round.ideal_seconds);
  std::printf("  peak RSS of the program: %ld KiB (%.1f MB)\n", run.peak_rss_kib,
              static_cast<double>(run.peak_rss_kib) / 1024.0);
  std::printf("  end states identical: %s\n", round.identical ? "yes" : "NO");
  if (!run.ended_normally) std::printf("  the run did not reach its end message\n");
  if (!run.first_error.empty()) std::printf("  first error: %s", run.first_error.c_str());
  std::fflush(stdout);
  figures.good = run.exit_status == 0 && run.ended_normally && run.error_messages == 0 && round.identical;
  return figures;
}

// The calls of both sides over one more round, counted by strace; printed.
struct CountFigures {
  bool counted = false;
  double run_per_letter = 0;
  double ideal_per_letter = 0;
  bool good = true;
};

void PrintCounts(const char* side, const CallCounts& counts, double letters) {
  std::printf("    %-6s", side);
  for (std::size_t kind = 0; kind < counts.under.size(); ++kind) {
    if (static_cast<CallKind>(kind) == CallKind::kReadWrite) continue;
    std::printf(" %s %.2f", CallKindName(static_cast<CallKind>(kind)),
                static_cast<double>(counts.under[kind]) / letters);
  }
  std::printf("; apart: read/write %.2f; in the prefix %.2f (the program's own data: report, journal); "
              "%ld calls elsewhere (libraries, pipes, change notices)\n",
              static_cast<double>(counts.Get(CallKind::kReadWrite)) / letters,
              static_cast<double>(counts.aside) / letters, counts.elsewhere);
}

CountFigures CountRound(const BinaryRunOptions& options, const LaidOut& laid) {
  CountFigures figures;
  std::string why;
  if (!CanCountCalls(why)) {
    std::printf("  file-system calls not counted: %s\n", why.c_str());
    return figures;
  }
  const RoundCopies copies = CopyRound(options, laid.prefix, laid.database_folder, laid.root / "count");
  const int limit = 4 * TimeLimitSeconds(laid.rows.size());  // tracing slows each call
  const CallCounts run = CountCalls(
      {options.binary, "--headless", "--answers", laid.answers.string()},
      {{"CLASSEMENT_PREFIX", copies.prefix.string()}, {"QT_QPA_PLATFORM", "offscreen"}},
      copies.run_folders, {copies.prefix.string()}, limit);
  const CallCounts ideal = CountCalls(
      {options.self, "--ideal-loop", copies.ideal_base.string(), laid.rows_file.string()}, {},
      copies.ideal_folders, {copies.prefix.string()}, limit);
  const bool identical = Listing(copies.run_letters) == Listing(copies.ideal_letters);
  const double n = static_cast<double>(laid.rows.size());
  figures.counted = true;
  figures.run_per_letter = static_cast<double>(run.FileSystemCalls()) / n;
  figures.ideal_per_letter = static_cast<double>(ideal.FileSystemCalls()) / n;
  figures.good = run.exit_status == 0 && ideal.exit_status == 0 && identical &&
                 run.FileSystemCalls() > 0 && ideal.FileSystemCalls() > 0;
  std::printf("  file-system calls on the practice (strace, one more round): run %ld, %.2f a letter; "
              "ideal %ld, %.2f a letter; ratio %.2f\n",
              run.FileSystemCalls(), figures.run_per_letter, ideal.FileSystemCalls(),
              figures.ideal_per_letter, figures.run_per_letter / figures.ideal_per_letter);
  PrintCounts("run:", run, n);
  PrintCounts("ideal:", ideal, n);
  std::printf("  under strace: exit status run %d, ideal %d; end states identical: %s\n", run.exit_status,
              ideal.exit_status, identical ? "yes" : "NO");
  for (const CallCounts* counts : {&run, &ideal}) {
    if (!counts->problem.empty()) std::printf("  %s\n", counts->problem.c_str());
  }
  std::fflush(stdout);
  return figures;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Prints the medians of the rounds; returns the line for scripts (see RunBinaryBenchmark).
std::string PrintSummary(const BinaryRunOptions& options, const std::vector<RoundFigures>& rounds,
                         const CountFigures& counts, std::size_t letters) {
  std::vector<double> ratios, run_seconds, ideal_seconds;
  long peak_rss_kib = 0;
  for (const RoundFigures& round : rounds) {
    ratios.push_back(round.ratio);
    run_seconds.push_back(round.run_seconds);
    ideal_seconds.push_back(round.ideal_seconds);
    peak_rss_kib = std::max(peak_rss_kib, round.peak_rss_kib);
  }
  char calls[96] = "-\t-\t-";
  if (counts.counted) {
    std::snprintf(calls, sizeof calls, "%.2f\t%.2f\t%.2f", counts.run_per_letter, counts.ideal_per_letter,
                  counts.run_per_letter / counts.ideal_per_letter);
  }
  char line[256];
  std::snprintf(line, sizeof line, "summary\t%s\t%zu\t%.3f\t%.3f\t%.2f\t%s\n", options.mode.c_str(),
                letters, Median(run_seconds), Median(ideal_seconds), Median(ratios), calls);
  std::printf("%zu letters: median ratio run/ideal over %zu rounds: %.2f (target <= 1.5)\n", letters,
              ratios.size(), Median(ratios));
  std::printf("%zu letters: peak RSS of the program: %ld KiB (%.1f MB; target < 256 MB at 1,000,000 letters)\n",
              letters, peak_rss_kib, static_cast<double>(peak_rss_kib) / 1024.0);
  return line;
}

}  // namespace

int RunBinaryBenchmark(const BinaryRunOptions& options) {
  WaitForEarlierRemovals(options.dir);
  std::vector<LaidOut> practices;
  if (options.growth_from > 0) practices.push_back(LayOut(options, options.growth_from));
  practices.push_back(LayOut(options, options.letters));

  // With two sizes, their rounds alternate: a moment when the machine is slow weighs on both.
  std::vector<std::vector<RoundFigures>> figures(practices.size());
  bool all_good = true;
  for (int number = 1; number <= std::max(1, options.rounds); ++number) {
    for (std::size_t size = 0; size < practices.size(); ++size) {
      figures[size].push_back(RunNextRound(options, practices[size]));
      all_good = all_good && figures[size].back().good;
    }
  }
  std::vector<CountFigures> counts(practices.size());
  if (options.count_calls) {
    for (std::size_t size = 0; size < practices.size(); ++size) {
      std::printf("counting the calls over %zu letters, %s\n", practices[size].rows.size(), options.mode.c_str());
      std::fflush(stdout);
      counts[size] = CountRound(options, practices[size]);
      all_good = all_good && counts[size].good;
    }
  }
  std::vector<std::string> lines;
  for (std::size_t size = 0; size < practices.size(); ++size) {
    lines.push_back(PrintSummary(options, figures[size], counts[size], practices[size].rows.size()));
  }
  if (practices.size() == 2) {
    const auto median_of = [&](std::size_t size, double RoundFigures::*field) {
      std::vector<double> values;
      for (const RoundFigures& round : figures[size]) values.push_back(round.*field);
      return Median(values);
    };
    const double program_small = median_of(0, &RoundFigures::program_us);
    const double program_large = median_of(1, &RoundFigures::program_us);
    const double ideal_small = median_of(0, &RoundFigures::ideal_us);
    const double ideal_large = median_of(1, &RoundFigures::ideal_us);
    std::printf("cost a letter from %zu to %zu letters (medians): program %.2f -> %.2f us, %.2fx "
                "(target <= 1.3); ideal loop %.2f -> %.2f us, %.2fx\n",
                practices[0].rows.size(), practices[1].rows.size(), program_small, program_large,
                program_large / program_small, ideal_small, ideal_large, ideal_large / ideal_small);
  }
  for (const std::string& line : lines) std::fputs(line.c_str(), stdout);
  std::fflush(stdout);

  if (!options.keep) {
    for (const LaidOut& laid : practices) RemoveInBackground(laid.root);
  }
  return all_good ? 0 : 1;
}

}  // namespace classement::bench
