// Running a program to the end for a test: its output captured, a time limit enforced.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace classement::testing {

struct ProcessResult {
  int exit_code = -1;   // the exit status, or 128 + signal
  bool timed_out = false;
  std::string out;
  std::string err;
};

// A child's argument and environment lists, ready for execve or posix_spawn: the current
// environment plus `env` (an empty value removes the variable). Built before forking, since the
// child may only make async-signal-safe calls.
class SpawnLists {
 public:
  SpawnLists(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env);
  SpawnLists(const SpawnLists&) = delete;
  SpawnLists& operator=(const SpawnLists&) = delete;
  char* const* Argv() const { return argv_.data(); }
  char* const* Envp() const { return envp_.data(); }

 private:
  std::vector<std::string> argv_texts_, env_texts_;
  std::vector<char*> argv_, envp_;
};

// Runs `program` with `args`, the current environment plus `env` (an empty value removes the
// variable) and `input` on its standard input. A program still running after `limit` is killed.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& input,
                         std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace classement::testing
