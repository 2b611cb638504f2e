// Processor time, split as the kernel counts it: in the program's own code and in system calls.
#pragma once

#include <sys/resource.h>

namespace classement::bench {

struct CpuTime {
  double user = 0;    // seconds
  double system = 0;  // seconds
};

// This process's processor time so far.
inline CpuTime OwnCpuTime() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

}  // namespace classement::bench
