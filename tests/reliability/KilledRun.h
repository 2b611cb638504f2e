// Starting the utility headless and killing it (SIGKILL) at a chosen moment of its run.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace classement::reliability {

struct KillPoint {
  long row = 0;             // kill once the progress window shows this row (0: during start-up)
  std::chrono::microseconds delay{0};  // after that row shows (or after the start for row 0)
};

struct KillOutcome {
  bool killed = false;      // false: the program ended before the moment came
  long last_row = 0;        // the last row the progress window showed before the end
  int exit_code = -1;       // when not killed
  bool timed_out = false;   // neither killed nor ended within the limit (then killed anyway)
  std::chrono::microseconds first_row{0};  // from the start to the first row shown (0: none shown)
};

// Runs `program` with `args` and `env` added to the environment (an empty value removes the
// variable), `input` on its standard input; reads its transcript and kills it at `point`.
KillOutcome RunAndKill(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& input,
                       const KillPoint& point, std::chrono::milliseconds limit);

// The row number of a progress event's text "Gestion du courrier n°<id> (<row>/<count>)"; 0 for
// any other text.
long ProgressRow(const std::string& text);

}  // namespace classement::reliability
