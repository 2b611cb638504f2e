/*
 * Redraws a run's progress in place on one line of a stream. SetVisible(true) starts the clock
 * that rate and time left are counted from, SetPosition stores the count and redraws when due, and
 * Hide closes the line. Line builds the text from its arguments alone, while Draw owns the timing
 * and the width last drawn.
 */
#include "app/TerminalProgress.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace classement {
namespace {

constexpr int kBarWidth = 30;

// "1:05" under an hour, "2:03:09" beyond.
std::string ClockText(long long seconds) {
  // For 7389 seconds: 2 hours, 123 % 60 = 3 minutes and 9 seconds, so "2:03:09".
  const long long hours = seconds / 3600;
  const long long minutes = seconds / 60 % 60;
  const long long rest = seconds % 60;
  char text[48];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, rest);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", minutes, rest);
  }
  return text;
}

}  // namespace

bool StandardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

TerminalProgressBar::TerminalProgressBar(std::ostream& out, Clock clock, std::chrono::milliseconds interval)
    : out_(out), clock_(std::move(clock)), interval_(interval) {}

std::string TerminalProgressBar::Line(long long position, long long maximum,
                                      std::chrono::steady_clock::duration elapsed) {
  // A maximum of at least 1 avoids a division by zero. The clamped position keeps the filled part
  // between 0 and 30, so neither cast to an unsigned size can wrap.
  if (maximum < 1) maximum = 1;
  if (position < 0) position = 0;
  if (position > maximum) position = maximum;
  // Multiplied before dividing, since position / maximum alone would be 0 until the end: 500 of
  // 1000 gives 500 * 30 / 1000 = 15 marks.
  const int filled = static_cast<int>(position * kBarWidth / maximum);
  std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%3lld %% %lld/%lld courriers", position * 100 / maximum, position,
                maximum);
  line += numbers;
  const double seconds = std::chrono::duration<double>(elapsed).count();
  if (position > 0 && seconds > 0) {
    const double rate = static_cast<double>(position) / seconds;
    std::snprintf(numbers, sizeof numbers, "  %.0f/s", rate);
    line += numbers;
    const auto left = static_cast<long long>(static_cast<double>(maximum - position) / rate + 0.5);
    line += "  reste " + ClockText(left);
  }
  return line;
}

void TerminalProgressBar::SetVisible(bool visible) {
  visible_ = visible;
  if (visible) {
    start_ = clock_();
    Draw();
  }
}

void TerminalProgressBar::SetMaximum(long long maximum) { maximum_ = maximum < 1 ? 1 : maximum; }

void TerminalProgressBar::SetPosition(long long position) {
  position_ = position;
  if (!visible_) return;
  if (position >= maximum_ || clock_() - last_draw_ >= interval_) Draw();
}

void TerminalProgressBar::Hide() {
  // SetPosition may have skipped the latest count, so it is drawn once more before the line break.
  // A bar that was never drawn prints nothing.
  if (drawn_) {
    Draw();
    out_ << '\n' << std::flush;
  }
  visible_ = false;
  drawn_ = false;
  last_length_ = 0;
}

void TerminalProgressBar::Draw() {
  last_draw_ = clock_();
  std::string line = Line(position_, maximum_, last_draw_ - start_);
  const std::size_t length = line.size();
  // Blanks over what a longer line left.
  if (length < last_length_) line.append(last_length_ - length, ' ');
  last_length_ = length;
  out_ << '\r' << line << std::flush;
  drawn_ = true;
}

}  // namespace classement
