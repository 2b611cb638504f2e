#include "discovery/RunLock.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string_view>
#include <thread>

#include "discovery/Texts.h"
#include "platform/WindowsPath.h"

namespace classement {
namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

std::string UtcText(std::int64_t seconds) {
  const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const std::int64_t rest = seconds - days * 86400;
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  CivilFromDays(days, y, m, d);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02dZ", static_cast<long long>(y), m, d,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return text;
}

std::optional<std::int64_t> Number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "YYYY-MM-DDTHH:MM:SSZ" in seconds since 1970.
std::optional<std::int64_t> ParseUtc(std::string_view text) {
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  const auto y = Number(text.substr(0, 4)), mo = Number(text.substr(5, 2)), d = Number(text.substr(8, 2));
  const auto h = Number(text.substr(11, 2)), mi = Number(text.substr(14, 2)), s = Number(text.substr(17, 2));
  if (!y || !mo || !d || !h || !mi || !s || *mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 ||
      *mi > 59 || *s > 60) {
    return std::nullopt;
  }
  return DaysFromCivil(*y, static_cast<unsigned>(*mo), static_cast<unsigned>(*d)) * 86400 + *h * 3600 +
         *mi * 60 + *s;
}

std::string NewToken() {
  std::random_device device;
  std::uniform_int_distribution<unsigned> digit(0, 15);
  std::string token;
  for (int i = 0; i < 16; ++i) token += "0123456789abcdef"[digit(device)];
  return token;
}

// The name a stale lock file is set aside under: made from its bytes, so that only one taker of
// that file can set it aside, and a taker that judged another file never moves this one.
std::string SetAsideName(const std::string& content) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : content) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(kRunLockFileName) + "." + text + ".repris";
}

// The claim of a takeover of that file.
std::string ClaimName(const std::string& content) {
  std::string name = SetAsideName(content);
  return name.substr(0, name.size() - std::string_view(".repris").size()) + ".reprise";
}

bool SameHost(const std::string& a, const std::string& b) { return AsciiUpperCase(a) == AsciiUpperCase(b); }

std::string FrenchDateTime(RunLockPlatform& platform, std::int64_t seconds) {
  const LocalTime t = platform.ToLocalTime(seconds);
  char text[64];
  std::snprintf(text, sizeof text, "le %02d/%02d/%04d à %02d:%02d", t.day, t.month, t.year, t.hour, t.minute);
  return text;
}

}  // namespace

std::string RunLockContent(const std::string& host, std::int64_t pid, std::int64_t started,
                           const std::string& token) {
  return "poste=" + host + "\nprocessus=" + std::to_string(pid) + "\ndebut=" + UtcText(started) +
         "\njeton=" + token + "\n";
}

RunLockHolder ParseRunLock(const std::string& content) {
  RunLockHolder holder;
  holder.content = content;
  bool has_host = false, has_pid = false, has_start = false;
  std::size_t at = 0;
  while (at < content.size()) {
    std::size_t end = content.find('\n', at);
    if (end == std::string::npos) end = content.size();
    std::string_view line(content.data() + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "poste" && !value.empty()) {
      holder.host = std::string(value);
      has_host = true;
    } else if (key == "processus") {
      if (const auto pid = Number(value); pid && *pid > 0) {
        holder.pid = *pid;
        has_pid = true;
      }
    } else if (key == "debut") {
      if (const auto started = ParseUtc(value)) {
        holder.started = *started;
        has_start = true;
      }
    }
  }
  holder.readable = has_host && has_pid && has_start;
  return holder;
}

RunLock::RunLock(RunLockPlatform& platform, FileSystem& files)
    : platform_(platform), files_(files), started_(platform.Now()), token_(NewToken()) {}

RunLock::~RunLock() { Release(); }

RunLock::Outcome RunLock::Acquire(const std::string& folder) {
  const std::string lock_path = WithTrailingBackslash(folder) + kRunLockFileName;
  if (Holds() && AsciiUpperCase(WithTrailingBackslash(folder)) == AsciiUpperCase(held_folder_)) {
    Outcome outcome;
    outcome.state = State::kTaken;
    outcome.lock_path = lock_path;
    return outcome;
  }
  Release();
  const std::optional<std::string> native_folder = files_.NativePathOfFolder(folder);
  if (!native_folder) {
    Outcome outcome;
    outcome.state = State::kNoFolder;
    outcome.lock_path = lock_path;
    return outcome;
  }
  return TryCreate(folder, platform_.PathIn(*native_folder, kRunLockFileName), lock_path);
}

RunLock::Outcome RunLock::TryCreate(const std::string& folder, const std::string& native_path,
                                    const std::string& lock_path) {
  // A lock that vanishes between the failed create and the read is tried again, a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string content = RunLockContent(platform_.HostName(), platform_.ProcessId(), started_, token_);
    const Status created = platform_.CreateLockFile(native_path, content);
    if (created.ok()) {
      held_folder_ = WithTrailingBackslash(folder);
      held_native_ = native_path;
      held_content_ = content;
      Outcome outcome;
      outcome.state = State::kTaken;
      outcome.lock_path = lock_path;
      return outcome;
    }
    // Whatever the failure, something bearing the name is judged as a lock (some systems refuse
    // the create of a name that a folder bears instead of saying it is taken).
    Outcome judged = Judge(native_path, lock_path);
    if (created.code() != ErrorCode::kAlreadyExists && judged.state == State::kFailed) {
      judged.failure = created;
      return judged;
    }
    if (judged.state != State::kFailed || judged.failure.code() != ErrorCode::kNotFound) return judged;
  }
  Outcome outcome;
  outcome.lock_path = lock_path;
  outcome.failure = Status::Failure(ErrorCode::kOther, "verrou de " + folder, "le verrou change sans cesse");
  return outcome;
}

RunLock::Outcome RunLock::Judge(const std::string& native_path, const std::string& lock_path) {
  Outcome outcome;
  outcome.lock_path = lock_path;
  std::string content;
  std::int64_t modified = 0;
  const Status read = platform_.ReadLockFile(native_path, content, modified);
  const std::int64_t now = platform_.Now();
  if (!read.ok()) {
    if (read.code() == ErrorCode::kNotFound) {
      outcome.failure = read;
      return outcome;
    }
    // A lock that cannot be read belongs to a run that cannot be named: held.
    outcome.state = State::kHeld;
    return outcome;
  }
  outcome.holder = ParseRunLock(content);
  outcome.holder.modified = modified;
  // A lock file created a moment ago may not hold its lines yet: its writer is given a second.
  for (int wait = 0; wait < 20 && !outcome.holder.readable && now - modified <= 2; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!platform_.ReadLockFile(native_path, content, modified).ok()) break;
    outcome.holder = ParseRunLock(content);
    outcome.holder.modified = modified;
  }
  if (!outcome.holder.readable) {
    outcome.state = now - modified > kRunLockStaleAfterSeconds ? State::kStale : State::kHeld;
    return outcome;
  }
  const bool here = SameHost(outcome.holder.host, platform_.HostName());
  // Our own id on this machine in another run's file: that run is gone and its id given anew.
  if (here && (outcome.holder.pid == platform_.ProcessId() || !platform_.ProcessAlive(outcome.holder.pid))) {
    outcome.state = State::kStale;
    outcome.process_gone = true;
    return outcome;
  }
  outcome.state = now - outcome.holder.started > kRunLockStaleAfterSeconds ? State::kStale : State::kHeld;
  return outcome;
}

RunLock::Outcome RunLock::TakeOver(const std::string& folder, const Outcome& judged) {
  const std::string lock_path = WithTrailingBackslash(folder) + kRunLockFileName;
  const std::optional<std::string> native_folder = files_.NativePathOfFolder(folder);
  if (!native_folder) return Acquire(folder);
  const std::string native_path = platform_.PathIn(*native_folder, kRunLockFileName);
  const std::string& stale = judged.holder.content;
  // What is there now when it is no longer the file judged: a new run's, or another taker's.
  const auto changed = [&](const Outcome& now) {
    if (now.state == State::kFailed && now.failure.code() == ErrorCode::kNotFound) {
      return TryCreate(folder, native_path, lock_path);
    }
    return now;
  };
  Outcome now = Judge(native_path, lock_path);
  if (now.state != State::kStale || now.holder.content != stale) return changed(now);

  // The claim: a file named from the stale file's content, created exclusively, so that only one
  // taker at a time may move that file. A taker that comes later finds the lock changed.
  const std::string claim = platform_.PathIn(*native_folder, ClaimName(stale));
  const std::string claim_content = RunLockContent(platform_.HostName(), platform_.ProcessId(), started_, token_);
  Status claimed = platform_.CreateLockFile(claim, claim_content);
  for (int wait = 0; !claimed.ok() && wait < 40; ++wait) {
    // Another taker is at work: its takeover lasts a moment. A claim whose writer is gone on this
    // machine was left by a taker that died half-way, and is removed.
    std::string other;
    std::int64_t modified = 0;
    if (platform_.ReadLockFile(claim, other, modified).ok()) {
      const RunLockHolder writer = ParseRunLock(other);
      if (writer.readable && SameHost(writer.host, platform_.HostName()) && !platform_.ProcessAlive(writer.pid)) {
        (void)platform_.ReleaseLockFile(claim, other);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    now = Judge(native_path, lock_path);
    if (now.state != State::kStale || now.holder.content != stale) return changed(now);
    claimed = platform_.CreateLockFile(claim, claim_content);
  }
  if (!claimed.ok()) {
    now.state = State::kHeld;  // a takeover that never ends: someone else's, not ours to break
    return now;
  }
  const auto unclaim = [&] { (void)platform_.ReleaseLockFile(claim, claim_content); };
  now = Judge(native_path, lock_path);
  if (now.state != State::kStale || now.holder.content != stale) {
    unclaim();
    return changed(now);
  }
  const std::string aside = platform_.PathIn(*native_folder, SetAsideName(stale));
  if (!platform_.RenameLockFile(native_path, aside).ok()) {
    unclaim();
    now = Judge(native_path, lock_path);
    if (now.state == State::kStale && now.holder.content == stale) now.state = State::kHeld;  // its holder keeps it
    return changed(now);
  }
  // What was moved must be the file judged (its run may have ended and a new one begun in
  // between); anything else goes back where it was.
  std::string moved;
  std::int64_t modified = 0;
  if (!platform_.ReadLockFile(aside, moved, modified).ok() || moved != stale) {
    (void)platform_.RenameLockFile(aside, native_path);
    unclaim();
    return changed(Judge(native_path, lock_path));
  }
  Outcome taken = TryCreate(folder, native_path, lock_path);
  (void)platform_.ReleaseLockFile(aside, stale);
  unclaim();
  return taken;
}

void RunLock::Release() {
  if (held_native_.empty()) return;
  (void)platform_.ReleaseLockFile(held_native_, held_content_);
  held_native_.clear();
  held_content_.clear();
  held_folder_.clear();
}

std::string RunLockHeldMessage(RunLockPlatform& platform, const RunLock::Outcome& outcome) {
  const RunLockHolder& h = outcome.holder;
  if (!h.readable) {
    return std::string(texts::kRunLockUnknownHolder) + outcome.lock_path + texts::kRunLockUnknownHolderEnd;
  }
  return std::string(texts::kRunLockHeldStart) + FrenchDateTime(platform, h.started) + " (poste « " + h.host +
         " », processus " + std::to_string(h.pid) + "). " + texts::kRunLockWait;
}

std::string RunLockStaleQuestion(RunLockPlatform& platform, const RunLock::Outcome& outcome) {
  const RunLockHolder& h = outcome.holder;
  std::string text = texts::kRunLockStaleStart;
  if (!h.readable) {
    text += std::string(", dont le fichier de verrou « ") + outcome.lock_path + " » est illisible (modifié " +
            FrenchDateTime(platform, h.modified) + ")" + texts::kRunLockUnreadableOld;
  } else {
    text += ", commencé " + FrenchDateTime(platform, h.started) + " (poste « " + h.host + " », processus " +
            std::to_string(h.pid) + ")" + (outcome.process_gone ? texts::kRunLockProcessGone : texts::kRunLockTooOld);
  }
  return text + "\r" + texts::kRunLockTakeOver;
}

std::string RunLockFailedMessage(const RunLock::Outcome& outcome) {
  return std::string(texts::kRunLockCannotCreate) + outcome.lock_path + " » : " + outcome.failure.description() +
         ").\r" + texts::kRunLockNotStarted;
}

bool LockDatabaseFolder(RunLock& lock, Dialogs& dialogs, const std::string& folder) {
  RunLock::Outcome outcome = lock.Acquire(folder);
  // A takeover that finds the file changed judges it again; a second stale file is asked about too.
  for (int round = 0; round < 3 && outcome.state == RunLock::State::kStale; ++round) {
    if (!dialogs.Confirm(RunLockStaleQuestion(lock.Platform(), outcome))) {
      lock.SetRefused();
      return false;
    }
    outcome = lock.TakeOver(folder, outcome);
  }
  switch (outcome.state) {
    case RunLock::State::kTaken:
      return true;
    case RunLock::State::kNoFolder:
      return false;
    case RunLock::State::kHeld:
    case RunLock::State::kStale:
      dialogs.ShowMessage(MessageKind::kError, RunLockHeldMessage(lock.Platform(), outcome));
      break;
    case RunLock::State::kFailed:
      dialogs.ShowMessage(MessageKind::kError, RunLockFailedMessage(outcome));
      break;
  }
  lock.SetRefused();
  return false;
}

}  // namespace classement
