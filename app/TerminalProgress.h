// The run's progress on a terminal, for unattended runs in the headless mode: one line on the
// standard error redrawn in place (count, rate, time left), when the standard error is a terminal.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

namespace classement {

// Whether the standard error stream is a terminal (a console on Windows).
bool StandardErrorIsTerminal();

class TerminalProgressBar {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit TerminalProgressBar(std::ostream& out, Clock clock = &std::chrono::steady_clock::now,
                               std::chrono::milliseconds interval = std::chrono::milliseconds(200));

  // The line for `position` letters of `maximum` done in `elapsed`: "[#####.....]  50 % 500/1000
  // courriers  250/s  reste 0:02". The rate and the time left show once a letter is done and time
  // has passed.
  static std::string Line(long long position, long long maximum, std::chrono::steady_clock::duration elapsed);

  // The bar appears with SetVisible(true) (the run then knows its count), is redrawn at most once
  // an interval (and on the last letter), and ends its line when hidden.
  void SetVisible(bool visible);
  void SetMaximum(long long maximum);
  void SetPosition(long long position);
  void Hide();

 private:
  void Draw();

  std::ostream& out_;
  Clock clock_;
  std::chrono::milliseconds interval_;
  bool visible_ = false;
  bool drawn_ = false;
  long long maximum_ = 1;
  long long position_ = 0;
  std::chrono::steady_clock::time_point start_{};
  std::chrono::steady_clock::time_point last_draw_{};
  std::size_t last_length_ = 0;
};

}  // namespace classement
