/*
 * Runs a child program with pipes on its three standard streams, feeding its input and collecting
 * its output in one poll loop. Serving the streams together keeps parent and child from blocking
 * each other when a pipe fills up. The loop ends when both output pipes are closed, when poll
 * fails or when the time limit passes; the child is then reaped and its status turned into an exit
 * code.
 */
#include "tests/support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace classement::testing {

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

SpawnLists::SpawnLists(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env) {
  // Merging by name lets an entry of env replace the inherited one instead of appearing beside it.
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : env) {
    if (value.empty()) merged.erase(name);
    else merged[name] = value;
  }
  for (const auto& [name, value] : merged) env_texts_.push_back(name + "=" + value);
  // Pointers are taken only once env_texts_ is complete: a growing vector moves its strings, and
  // short ones carry their characters with them.
  for (auto& text : env_texts_) envp_.push_back(text.data());
  envp_.push_back(nullptr);
  argv_texts_.push_back(program);
  argv_texts_.insert(argv_texts_.end(), args.begin(), args.end());
  for (auto& text : argv_texts_) argv_.push_back(text.data());
  argv_.push_back(nullptr);
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& input,
                         std::chrono::milliseconds limit) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // Close-on-exec drops the child's spare pipe ends, while the dup2 copies stay open. Otherwise
  // the child would hold a write end of its own input and never see it end.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }

  const SpawnLists lists(program, args, env);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    execve(program.c_str(), lists.Argv(), lists.Envp());
    // _exit skips the exit handlers and stdio buffers copied from the parent; 127 is the shell's
    // code for a command that cannot be run.
    _exit(127);
  }
  // While the parent kept its copies of the write ends, the output pipes would never report their
  // end.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  int in_fd = in_pipe[1], out_fd = out_pipe[0], err_fd = err_pipe[0];
  // A blocking write of a long input could wait for the child while nobody reads its output.
  fcntl(in_fd, F_SETFL, O_NONBLOCK);
  // A child that closes its input early then makes write fail instead of killing the test process.
  // The setting is process-wide and stays after the return.
  signal(SIGPIPE, SIG_IGN);

  ProcessResult result;
  std::size_t written = 0;
  if (input.empty()) CloseFd(in_fd);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[65536];
  while (out_fd >= 0 || err_fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
    pollfd fds[3];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(n), static_cast<int>(left.count())) < 0 && errno != EINTR) {
      break;
    }
    for (int i = 0; i < n; ++i) {
      // After an interrupted poll revents is still 0, so the entries are skipped and the time left
      // is worked out again.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        const ssize_t w = write(in_fd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 || written == input.size()) CloseFd(in_fd);
        continue;
      }
      const ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
      if (r > 0) {
        (fds[i].fd == out_fd ? result.out : result.err).append(buffer, static_cast<std::size_t>(r));
      } else if (r == 0 || errno != EINTR) {
        if (fds[i].fd == out_fd) CloseFd(out_fd);
        else CloseFd(err_fd);
      }
    }
  }
  CloseFd(in_fd);
  CloseFd(out_fd);
  CloseFd(err_fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed at the limit by SIGKILL, signal 9, gives 128 + 9 = 137.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  return result;
}

}  // namespace classement::testing
