/*
 * Counts the file-system calls a program makes on given folders, by running it under strace and
 * reading the trace as text. CountCalls forks the traced command, reads its trace through a pipe
 * and hands each line to ClassifyTraceLine, which finds the call's name, checks that the line
 * names one of the folders and looks up the kind. CanCountCalls traces a trivial command, so that
 * a caller can learn beforehand whether tracing works here.
 */
#include "bench/reclassify/CallCount.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

namespace classement::bench {
namespace {

// The calls traced: every call that takes a path (strace's class %file), every stat and statfs,
// and the calls on descriptors that reach files. Calls on descriptors of pipes, sockets or the
// change notices name no folder of ours and fall in "elsewhere". A name with "?" may be absent
// from this architecture.
constexpr char kTraced[] =
    "trace=%file,%%stat,%%statfs,?getdents,getdents64,read,write,pread64,pwrite64,readv,writev,"
    "preadv,pwritev,?preadv2,?pwritev2,copy_file_range,sendfile,close,fcntl,flock,ftruncate,"
    "fallocate,fsync,fdatasync,syncfs,sync_file_range,fchmod,fchown";

// Built once, on the first call. The keys are views of string literals, which last as long as the
// program, so none of them can dangle. A traced name absent from the table, such as close or
// flock, becomes kOther in ClassifyTraceLine.
const std::unordered_map<std::string_view, CallKind>& KindsByName() {
  static const std::unordered_map<std::string_view, CallKind> kinds = [] {
    std::unordered_map<std::string_view, CallKind> map;
    for (const char* name : {"stat", "lstat", "fstat", "newfstatat", "fstatat64", "statx", "access",
                             "faccessat", "faccessat2", "readlink", "readlinkat", "statfs", "fstatfs"}) {
      map[name] = CallKind::kStat;
    }
    for (const char* name : {"open", "openat", "openat2", "creat"}) map[name] = CallKind::kOpen;
    for (const char* name : {"getdents", "getdents64"}) map[name] = CallKind::kList;
    for (const char* name : {"rename", "renameat", "renameat2"}) map[name] = CallKind::kRename;
    for (const char* name : {"mkdir", "mkdirat"}) map[name] = CallKind::kMkdir;
    // unlinkat also removes folders when given AT_REMOVEDIR, so rmdir belongs to the same kind.
    for (const char* name : {"unlink", "unlinkat", "rmdir"}) map[name] = CallKind::kUnlink;
    for (const char* name : {"fsync", "fdatasync", "syncfs", "sync_file_range"}) map[name] = CallKind::kSync;
    for (const char* name : {"read", "write", "pread64", "pwrite64", "readv", "writev", "preadv",
                             "pwritev", "preadv2", "pwritev2", "copy_file_range", "sendfile"}) {
      map[name] = CallKind::kReadWrite;
    }
    return map;
  }();
  return kinds;
}

// Whether `text` names `folder` or a path below it: the folder's text followed by "/", or ending a
// quoted path ("...") or a resolved descriptor (<...>).
bool NamesPathUnder(std::string_view text, const std::string& folder) {
  // A rejected hit does not end the search, since a later argument may still match: for "/tmp/p",
  // "/tmp/p2/x" is passed over but a following "/tmp/p/y" counts. `folder` must come without a
  // trailing "/", because the character after it is what decides.
  for (std::size_t at = text.find(folder); at != std::string_view::npos;
       at = text.find(folder, at + 1)) {
    const std::size_t end = at + folder.size();
    if (end < text.size() && (text[end] == '/' || text[end] == '"' || text[end] == '>')) return true;
  }
  return false;
}

}  // namespace

const char* CallKindName(CallKind kind) {
  switch (kind) {
    case CallKind::kStat: return "stat";
    case CallKind::kOpen: return "open";
    case CallKind::kList: return "list";
    case CallKind::kRename: return "rename";
    case CallKind::kMkdir: return "mkdir";
    case CallKind::kUnlink: return "unlink";
    case CallKind::kSync: return "sync";
    case CallKind::kOther: return "other";
    case CallKind::kReadWrite: return "read/write";
    case CallKind::kCount: break;
  }
  return "?";
}

// Reads and writes are left out of the total: 3 stats, 2 renames and 4 reads give 5. Calls counted
// in `aside` or `elsewhere` are not part of it either.
long CallCounts::FileSystemCalls() const {
  long total = 0;
  for (std::size_t kind = 0; kind < under.size(); ++kind) {
    if (static_cast<CallKind>(kind) != CallKind::kReadWrite) total += under[kind];
  }
  return total;
}

// Returns nothing when the line is no call or names none of `folders`. With folder "/p", the line
// `1234 openat(AT_FDCWD</>, "/p/a", O_RDONLY) = 3</p/a>` has its name from offset 5 to the "(" at
// 11, "openat", and gives kOpen.
std::optional<CallKind> ClassifyTraceLine(std::string_view line, const std::vector<std::string>& folders) {
  // "1234 name(arguments) = result": the process id first (strace -f).
  std::size_t at = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  while (at < line.size() && line[at] == ' ') ++at;
  const std::size_t open = line.find('(', at);
  if (open == std::string_view::npos || open == at) return std::nullopt;
  const std::string_view name = line.substr(at, open - at);
  // "<... name resumed>" ends a call counted when it began; "+++ exited" and "--- SIGCHLD" are no calls.
  for (const char c : name) {
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return std::nullopt;
  }
  bool under = false;
  // The search covers the arguments and the result, and a call counts once even if several of its
  // paths match, as in a rename within one folder.
  for (const std::string& folder : folders) under = under || NamesPathUnder(line.substr(open), folder);
  if (!under) return std::nullopt;
  const auto& kinds = KindsByName();
  const auto it = kinds.find(name);
  return it == kinds.end() ? CallKind::kOther : it->second;
}

// Sets `why` only when it returns false. The trial uses --seccomp-bpf and -f as CountCalls does,
// and timeout bounds it so that a stuck strace cannot hang the caller.
bool CanCountCalls(std::string& why) {
  const pid_t child = fork();
  if (child < 0) {
    why = "fork failed";
    return false;
  }
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execlp("timeout", "timeout", "-k", "5", "20", "strace", "-f", "-qq", "--seccomp-bpf", "-e",
           "trace=openat", "-o", "/dev/null", "true", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  // 127 comes from the child's _exit when timeout itself cannot be run, and from timeout when it
  // cannot find strace, hence the two names in the message.
  why = WIFEXITED(status) && WEXITSTATUS(status) == 127
            ? "strace (or timeout) is not installed (scripts/install-deps installs it)"
            : "strace cannot trace a process here (ptrace refused?)";
  return false;
}

CallCounts CountCalls(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      const std::vector<std::string>& folders,
                      const std::vector<std::string>& aside_folders, int timeout_seconds) {
  CallCounts counts;
  int trace[2];
  if (pipe2(trace, O_CLOEXEC) != 0) {
    counts.problem = "pipe failed";
    return counts;
  }
  // -f follows child processes, -y prints the path behind each descriptor, so that calls such as
  // fstat or read can be matched to a folder, and -s 1 cuts the data read or written to one
  // character while paths stay whole. The "--" keeps strace from taking options in `argv` as its
  // own.
  std::vector<std::string> command = {"timeout", "-k", "10", std::to_string(timeout_seconds),
                                      "strace", "-f", "-qq", "-y", "-s", "1", "--seccomp-bpf",
                                      "-e", "signal=none", "-e", kTraced, "-o", "/dev/fd/3", "--"};
  command.insert(command.end(), argv.begin(), argv.end());
  const pid_t child = fork();
  if (child < 0) {
    counts.problem = "fork failed";
    return counts;
  }
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // timeout, and so strace and its process, end with us
    dup2(trace[1], 3);  // dup2 clears close-on-exec: strace opens it by name
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    // From "/": strace annotates AT_FDCWD with the working folder, which must name none of ours.
    if (chdir("/") != 0) _exit(126);
    std::vector<char*> args;
    for (std::string& arg : command) args.push_back(arg.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent must drop its own write end, or getline would never see the end of the trace.
  close(trace[1]);
  FILE* lines = fdopen(trace[0], "r");
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t length = 0;
  // The pipe is drained before waitpid: waiting first could block for good, with strace stuck
  // writing to a full pipe. getline reuses its buffer, so `text` holds only until the next turn.
  while ((length = getline(&line, &capacity, lines)) > 0) {
    const std::string_view text(line, static_cast<std::size_t>(length));
    // `folders` is tried first, so a rename from one of them into an aside folder counts in
    // `under` alone.
    if (const auto kind = ClassifyTraceLine(text, folders)) {
      ++counts.under[static_cast<std::size_t>(*kind)];
    } else if (ClassifyTraceLine(text, aside_folders)) {
      ++counts.aside;
    } else if (!text.empty() && text.find('(') != std::string_view::npos &&
               text.find("resumed>") == std::string_view::npos) {
      ++counts.elsewhere;
    }
  }
  free(line);
  fclose(lines);
  int status = 0;
  waitpid(child, &status, 0);
  // timeout and strace pass on the program's own exit status; -1 means that the child was ended by
  // a signal.
  counts.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // 124 is the status timeout returns when the time limit ran out. The counts gathered until then
  // are still returned.
  if (counts.exit_status == 124) counts.problem = "killed after " + std::to_string(timeout_seconds) + " s";
  return counts;
}

}  // namespace classement::bench
