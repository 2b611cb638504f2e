// bench-reclassify: the reclassification run over a generated practice on the real disk, against
// the least work that could reach the same end (one listing of the letters folder, one folder
// creation per patient, one rename per letter) over an identical copy.
//
//   bench-reclassify [--letters N] [--million] [--bytes B] [--dir FOLDER] [--keep]
//                    [--binary PROGRAM [--rounds R] [--growth] [--practice varied|even]
//                     [--mode NAME] [--seen-at FOLDER] [--no-count] | --in-process [--profile]]
//
// The practice is "varied" unless told: patients with 1 to 50 letters, a few with many and most
// with a few, a tenth of the files under a derived name, one row in twenty without a file; "even"
// is the practice of the earlier figures (see BinaryRun.h).
// --seen-at FOLDER: the runs reach --dir through FOLDER, a share mounting it (see share-bench, which
// mounts one and passes both); --mode names the file system in the figures ("local" unless told).
// After the timed rounds, one more round runs each side under strace and counts its file-system
// calls on the practice (CallCount.h); --no-count skips it.
//
// By default the utility itself runs: classement-courriers --headless over a sample practice (its
// installation, its Paradox database and its letters), answering "click BtExecuter"; the figures
// are its time from the click to the end message and as a whole, and its peak resident size, in
// R rounds (3 unless told) over fresh copies, the program and the loop taking turns to go first:
// the disk of a shared machine is slower at some moments than at others, and the median ratio
// says more than any one round.
// --in-process runs the same code inside this program over rows held in memory instead, and
// --profile then times each kind of file-system call (the timing adds its own cost).
// --million: 1,000,000 letters of 2 KiB unless --bytes says otherwise (20 KiB letters would take
// 20 GB, twice over for the in-process mode).
// --growth: 100,000 and 1,000,000 letters of 2 KiB unless told (--bytes), their rounds taking turns,
// and how much the median cost a letter grows from the one to the other, the program's (target:
// at most 1.3 times) and the loop's. Runs made apart meet the machine at different speeds.
//
// Prints both times, their ratio (target: at most 1.5), the cost per letter, the peak resident
// size, and whether both copies ended identical.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "bench/reclassify/BinaryRun.h"
#include "bench/reclassify/IdealLoop.h"
#include "bench/reclassify/Practice.h"
#include "platform/Errors.h"
#include "platform/Platform.h"
#include "platform/WindowsPath.h"
#include "reclassify/Reclassification.h"

namespace classement::bench {
namespace {
namespace fs = std::filesystem;

// The LETTERS rows, held in memory.
class RowsQuery final : public db::Query {
 public:
  explicit RowsQuery(const std::vector<LetterRow>& rows) : rows_(rows) {}
  void SetDatabaseName(const std::string&) override {}
  void ClearSql() override {}
  void AddSql(const std::string&) override {}
  void Open() override { active_ = true; row_ = 0; }
  void Close() override { active_ = false; }
  bool Active() const override { return active_; }
  std::int64_t RecordCount() override { return static_cast<std::int64_t>(rows_.size()); }
  bool Eof() const override { return row_ >= rows_.size(); }
  void Next() override { ++row_; }
  int FieldIndex(std::string_view name) const override {
    if (SameTextAscii(name, "LETTERS_ID")) return 0;
    if (SameTextAscii(name, "Patients_ID")) return 1;
    if (SameTextAscii(name, "FileName")) return 2;
    return -1;
  }
  std::string AsString(int index) const override {
    const LetterRow& row = rows_.at(row_);
    return index == 0 ? row.letters_id : index == 1 ? row.patient_id : row.file_name;
  }
  std::int32_t AsInteger(int index) const override { return std::stoi(AsString(index)); }

 private:
  const std::vector<LetterRow>& rows_;
  std::size_t row_ = 0;
  bool active_ = false;
};

class QuietMain final : public RunMainWindow {
 public:
  void SetEnabled(bool) override {}
  void SetBusyCursor(bool) override {}
  std::string SourceCaption() const override { return caption_; }
  void SetSourceCaption(const std::string& c) override { caption_ = c; }
  void StartAnimation() override {}
  void StopAnimation() override {}
  void ClickClose() override {}
  void ProcessMessages() override {}

 private:
  std::string caption_ = "C:\\Base";
};

class QuietProgress final : public RunProgressWindow {
 public:
  void SetStatus(const std::string&) override {}
  void SetBarVisible(bool) override {}
  void SetMaximum(long long) override {}
  void SetPosition(long long) override {}
  void Show() override {}
  void Hide() override {}
};

class CountingDialogs final : public Dialogs {
 public:
  int errors = 0;
  void ShowMessage(MessageKind kind, const std::string& text) override {
    if (kind == MessageKind::kError) {
      if (++errors <= 3) std::fprintf(stderr, "message: %s\n", text.c_str());
    }
  }
  bool Confirm(const std::string&) override { return false; }
  std::optional<std::string> OpenFile(const OpenDialogSettings&) override { return std::nullopt; }
  void Beep() override {}
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Passes every call on and adds up how many of each kind were made and how long they took.
class TimedFileSystem final : public FileSystem {
 public:
  explicit TimedFileSystem(FileSystem& inner) : inner_(inner) {}

  void Print(double letters) const {
    for (const auto& [name, tally] : tallies_) {
      std::printf("  %-13s %9ld calls %6.2f per letter %8.3f s %6.2f us each\n", name.c_str(),
                  tally.calls, static_cast<double>(tally.calls) / letters, tally.seconds,
                  tally.seconds * 1e6 / static_cast<double>(tally.calls));
    }
  }

  bool FileExists(const std::string& p) override { return Time("FileExists", [&] { return inner_.FileExists(p); }); }
  bool FolderExists(const std::string& p) override { return Time("FolderExists", [&] { return inner_.FolderExists(p); }); }
  Status CreateFolder(const std::string& p) override { return Time("CreateFolder", [&] { return inner_.CreateFolder(p); }); }
  Status ForceFolders(const std::string& p) override { return Time("ForceFolders", [&] { return inner_.ForceFolders(p); }); }
  Status CopyFile(const std::string& a, const std::string& b) override { return Time("CopyFile", [&] { return inner_.CopyFile(a, b); }); }
  Status MoveFile(const std::string& a, const std::string& b) override { return Time("MoveFile", [&] { return inner_.MoveFile(a, b); }); }
  Status DeleteFile(const std::string& p) override { return Time("DeleteFile", [&] { return inner_.DeleteFile(p); }); }
  Status RenameFile(const std::string& p, const std::string& n) override { return Time("RenameFile", [&] { return inner_.RenameFile(p, n); }); }
  Status RemoveEmptyFolder(const std::string& p) override { return Time("RemoveEmptyFolder", [&] { return inner_.RemoveEmptyFolder(p); }); }
  bool SameFile(const std::string& a, const std::string& b) override { return Time("SameFile", [&] { return inner_.SameFile(a, b); }); }
  std::optional<std::string> NativePathOfFile(const std::string& p) override { return inner_.NativePathOfFile(p); }
  std::optional<std::string> NativePathOfFolder(const std::string& p) override { return inner_.NativePathOfFolder(p); }

 private:
  struct Tally {
    long calls = 0;
    double seconds = 0;
  };
  template <typename Call>
  auto Time(const char* name, Call call) -> decltype(call()) {
    const auto start = std::chrono::steady_clock::now();
    auto result = call();
    Tally& tally = tallies_[name];
    ++tally.calls;
    tally.seconds += Seconds(std::chrono::steady_clock::now() - start);
    return result;
  }

  FileSystem& inner_;
  std::map<std::string, Tally> tallies_;
};

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int InProcess(const PracticeShape& shape, const fs::path& dir, bool keep, bool profile);

int Main(int argc, char** argv) {
  PracticeShape shape;
  fs::path dir = fs::temp_directory_path();
  bool keep = false;
  bool profile = false;
  bool in_process = false;
  bool bytes_given = false;
  int rounds = 3;
  bool growth = false;
  BinaryRunOptions options;
#ifdef CLASSEMENT_APP_BINARY
  std::string binary = CLASSEMENT_APP_BINARY;
#else
  std::string binary;
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--letters" && i + 1 < argc) shape.letters = std::stoul(argv[++i]);
    else if (arg == "--million") shape.letters = 1000000;
    else if (arg == "--bytes" && i + 1 < argc) shape.letter_bytes = std::stoul(argv[++i]), bytes_given = true;
    else if (arg == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (arg == "--binary" && i + 1 < argc) binary = argv[++i];
    else if (arg == "--keep") keep = true;
    else if (arg == "--rounds" && i + 1 < argc) rounds = std::stoi(argv[++i]);
    else if (arg == "--profile") profile = true;
    else if (arg == "--in-process") in_process = true;
    else if (arg == "--growth") growth = true;
    else if (arg == "--mode" && i + 1 < argc) options.mode = argv[++i];
    else if (arg == "--seen-at" && i + 1 < argc) options.seen_at = fs::absolute(argv[++i]);
    else if (arg == "--no-count") options.count_calls = false;
    else if (arg == "--practice" && i + 1 < argc && (argv[i + 1] == std::string("varied") ||
                                                      argv[i + 1] == std::string("even"))) {
      options.layout = argv[++i] == std::string("even") ? PracticeLayout::kEven : PracticeLayout::kVaried;
    } else if (arg == "--ideal-loop" && i + 2 < argc && argc == 4) {
      // The loop alone, over a copy and rows laid out by another run of this benchmark: its calls
      // are counted from outside.
      IdealLoop(argv[i + 1], ReadRows(argv[i + 2]));
      return 0;
    } else {
      std::fprintf(stderr, "usage: bench-reclassify [--letters N] [--million] [--bytes B] [--dir FOLDER] [--keep] "
                           "[--binary PROGRAM [--rounds R] [--growth] [--practice varied|even] [--mode NAME] "
                           "[--seen-at FOLDER] [--no-count] | --in-process [--profile]]\n");
      return 2;
    }
  }
  if (growth) shape.letters = 1000000;
  if (!bytes_given && shape.letters >= 1000000) shape.letter_bytes = 2048;
  if (in_process) {
    if (growth) {
      std::fprintf(stderr, "bench-reclassify: --growth runs the program itself, not --in-process\n");
      return 2;
    }
    return InProcess(shape, dir, keep, profile);
  }
  if (binary.empty()) {
    std::fprintf(stderr, "bench-reclassify: no program to run (built without the windows): use --binary or --in-process\n");
    return 2;
  }
  options.binary = binary;
  options.self = fs::read_symlink("/proc/self/exe").string();
  options.letters = shape.letters;
  options.letter_bytes = static_cast<std::uint32_t>(shape.letter_bytes);
  options.dir = fs::absolute(dir);
  options.keep = keep;
  options.rounds = rounds;
  if (growth) options.growth_from = 100000;
  return RunBinaryBenchmark(options);
}

int InProcess(const PracticeShape& shape, const fs::path& dir, bool keep, bool profile) {
  std::string pattern = (dir / "bench-reclassify-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = pattern;
  const fs::path run_prefix = root / "run";
  const fs::path run_base = run_prefix / "drive_c" / "Base";
  const fs::path ideal_base = root / "ideal" / "drive_c" / "Base";  // as deep as the run's copy

  PracticeCounts counts;
  std::vector<std::string> in_letters, in_patients;
  const std::vector<LetterRow> rows = PlanRows(shape, counts, in_letters, in_patients);
  std::printf("practice: %zu letters of %zu bytes for %zu patients: %zu under the stored name, "
              "%zu under a derived name, %zu already in the patient folder, %zu missing\n",
              shape.letters, shape.letter_bytes, std::max<std::size_t>(1, shape.letters / 10),
              counts.stored_name, counts.derived_name, counts.in_patient, counts.missing);
  auto start = std::chrono::steady_clock::now();
  WritePractice(run_base, shape, in_letters, in_patients);
  WritePractice(ideal_base, shape, in_letters, in_patients);
  std::printf("written twice in %.1f s under %s\n", Seconds(std::chrono::steady_clock::now() - start),
              root.c_str());
  std::fflush(stdout);
  in_letters = {};
  in_patients = {};

  // The run, as the utility does it.
  auto disk = NewFileSystem(run_prefix.string());
  TimedFileSystem timed(*disk);
  FileSystem& files = profile ? static_cast<FileSystem&>(timed) : *disk;
  RowsQuery query(rows);
  QuietMain main_window;
  QuietProgress progress;
  CountingDialogs dialogs;
  const long rss_before = PeakRssKiB();  // the rows and the plan, held by the benchmark itself
  start = std::chrono::steady_clock::now();
  RunReclassification(RunComponents{main_window, progress, dialogs, files, query});
  const double run_seconds = Seconds(std::chrono::steady_clock::now() - start);
  const long run_rss = PeakRssKiB();

  start = std::chrono::steady_clock::now();
  IdealLoop(ideal_base, rows);
  const double ideal_seconds = Seconds(std::chrono::steady_clock::now() - start);

  const bool identical = Listing(run_base / "Letters") == Listing(ideal_base / "Letters");
  const double n = static_cast<double>(shape.letters);
  std::printf("run:   %8.3f s  %7.2f us/letter  (%d error messages)\n", run_seconds,
              run_seconds * 1e6 / n, dialogs.errors);
  std::printf("ideal: %8.3f s  %7.2f us/letter\n", ideal_seconds, ideal_seconds * 1e6 / n);
  std::printf("ratio run/ideal: %.2f (target <= 1.5)\n", run_seconds / ideal_seconds);
  std::printf("peak RSS: %ld KiB before the run (the benchmark's own rows), %ld KiB after it\n",
              rss_before, run_rss);
  std::printf("end states identical: %s\n", identical ? "yes" : "NO");
  if (profile) timed.Print(n);
  std::fflush(stdout);

  if (!keep) {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  return identical && dialogs.errors == 0 ? 0 : 1;
}

}  // namespace
}  // namespace classement::bench

int main(int argc, char** argv) {
  try {
    return classement::bench::Main(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench-reclassify: %s\n", error.what());
    return 1;
  }
}
