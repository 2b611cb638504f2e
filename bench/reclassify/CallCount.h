// File-system calls counted from outside a process: the process runs under strace, which reports
// every call of the kinds below that it makes (threads and children included), and the calls that
// name a path under one of the given folders (by a path argument, or by a descriptor strace
// resolves to its path) are counted by kind. The process cannot leave a call out, and the count
// does not depend on how it reaches the kernel (libc, std::filesystem, a raw system call).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace classement::bench {

enum class CallKind { kStat, kOpen, kList, kRename, kMkdir, kUnlink, kSync, kOther, kReadWrite, kCount };

// "stat", "open", ... for the printed breakdown.
const char* CallKindName(CallKind kind);

struct CallCounts {
  std::array<long, static_cast<std::size_t>(CallKind::kCount)> under{};  // under the folders, by kind
  long aside = 0;              // calls naming nothing under the folders but something under the
                               // folders set aside (the program's own data, say)
  long elsewhere = 0;          // the other traced calls (libraries, pipes...)
  int exit_status = -1;        // of the process; -1 when it was killed or could not start
  std::string problem;         // why there are no counts, when there are none

  long Get(CallKind kind) const { return under[static_cast<std::size_t>(kind)]; }
  // Every call under the folders but reads and writes of file contents.
  long FileSystemCalls() const;
};

// The kind of the call on one line of strace's output (-f -y), when it is a call that names a
// path under one of `folders` (absolute, no trailing slash); nothing for any other line (another
// path, a resumed call, a signal, an exit).
std::optional<CallKind> ClassifyTraceLine(std::string_view line, const std::vector<std::string>& folders);

// Whether strace can be run here; when not, `why` says so.
bool CanCountCalls(std::string& why);

// Runs `argv` (the program first) under strace with the variables `environment` added, its output
// thrown away, from the folder "/", killed after `timeout_seconds`, and counts its calls under
// `folders`, and apart those under `aside_folders`.
CallCounts CountCalls(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      const std::vector<std::string>& folders,
                      const std::vector<std::string>& aside_folders, int timeout_seconds);

}  // namespace classement::bench
