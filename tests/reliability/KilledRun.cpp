/*
 * Starts a program with its standard input and output on pipes, then kills it once its output
 * reports a chosen progress row, or after a delay when no row is asked for. Output arrives in
 * arbitrary pieces, so it is gathered into whole lines, parsed as JSON events and reduced to row
 * numbers. Those numbers decide the moment of the kill. The outcome is settled only after the
 * process is reaped, since its exit status tells whether the signal really ended it.
 */
#include "tests/reliability/KilledRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/support/JsonLines.h"
#include "tests/support/Process.h"

namespace classement::reliability {

using Clock = std::chrono::steady_clock;

// Takes the digits between the last " (" and the last '/': "Gestion du courrier n°12 (3/40)" gives
// 3. Text without that shape, or with a number stol rejects, gives 0.
long ProgressRow(const std::string& text) {
  if (!text.starts_with("Gestion du courrier n°")) return 0;
  const auto open = text.rfind(" (");
  const auto slash = text.rfind('/');
  if (open == std::string::npos || slash == std::string::npos || slash < open) return 0;
  try {
    return std::stol(text.substr(open + 2, slash - open - 2));
  } catch (const std::exception&) {
    return 0;
  }
}

namespace {

// Busy-waits because a sleep may overshoot a delay of microseconds by the scheduler's wake-up
// time.
void SpinFor(std::chrono::microseconds delay) {
  const auto until = Clock::now() + delay;
  while (Clock::now() < until) {
  }
}

}  // namespace

KillOutcome RunAndKill(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& input,
                       const KillPoint& point, std::chrono::milliseconds limit) {
  const testing::SpawnLists lists(program, args, env);

  int in_pipe[2], out_pipe[2];
  // Close-on-exec keeps the parent's ends out of the child, which would otherwise hold its own
  // input open and never see its end; the dup2 copies lose the flag.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, lists.Argv(), lists.Envp());
  posix_spawn_file_actions_destroy(&actions);
  close(in_pipe[0]);
  close(out_pipe[1]);
  if (spawned != 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    throw std::runtime_error("posix_spawn " + program + ": " + std::strerror(spawned));
  }
  const auto started = Clock::now();
  // The answers are a few bytes: they fit in the pipe at once.
  if (!input.empty() && write(in_pipe[1], input.data(), input.size()) < 0) {
    // The program reads what it got; a short answer list shows in its transcript.
  }
  close(in_pipe[1]);

  KillOutcome outcome;
  // Must run before waitpid: until then the pid cannot be reused for another process.
  auto kill_now = [&] {
    kill(pid, SIGKILL);
    outcome.killed = true;
  };
  std::string pending;
  bool open_output = true;
  if (point.row <= 0) {
    SpinFor(point.delay);
    kill_now();
  }
  while (!outcome.killed && open_output) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - (Clock::now() - started));
    if (left.count() <= 0) {
      outcome.timed_out = true;
      kill_now();
      // A timeout is reported by timed_out alone, and exit_code stays -1.
      outcome.killed = false;
      break;
    }
    pollfd fd{out_pipe[0], POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 1000))) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(out_pipe[0], buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      open_output = false;
      break;
    }
    pending.append(buffer, static_cast<std::size_t>(got));
    // One read may hold several lines or end inside one; the unfinished tail waits in pending.
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      const auto event = testing::ParseJsonObject(line);
      if (!event || event->count("event") == 0 || event->at("event") != "progress") continue;
      const long row = ProgressRow(event->count("text") ? event->at("text") : "");
      // last_row is still 0 only before the first row, so this test must precede its update.
      if (row > 0 && outcome.last_row == 0) {
        outcome.first_row = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
      }
      if (row > 0) outcome.last_row = row;
      if (row >= point.row) {
        SpinFor(point.delay);
        kill_now();
        break;
      }
    }
  }
  close(out_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program that ended just before the signal came was not killed.
  if (outcome.killed && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) outcome.killed = false;
  if (!outcome.killed && !outcome.timed_out) {
    // Death by another signal follows the shell convention: signal 11 gives 139.
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return outcome;
}

}  // namespace classement::reliability
