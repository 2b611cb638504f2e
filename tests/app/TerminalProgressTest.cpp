// The headless mode's progress bar on a terminal: its line, when it is redrawn, and its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/Headless.h"
#include "app/TerminalProgress.h"

namespace classement {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Checks the text of one line without any bar or stream. The marks are thirty times the share
// done, rounded down, so 50 of 100 gives 15 and 1000 of 100000 gives 0. The time left is what
// remains over the rate: 99000 letters at 1000/s are 99 s, shown as 1:39, and 7200 s bring in the
// hours.
TEST(TerminalProgressLine, ShowsCountRateAndTimeLeft) {
  struct LineCase {
    long long position, maximum;
    milliseconds elapsed;
    std::string line;
  };
  // The last two rows hold the limits: a position past the maximum counts as the maximum, and a
  // maximum of 0 is treated as 1, so 5 of 0 reads 1/1.
  const std::vector<LineCase> cases = {
      {0, 100, milliseconds(0), "[..............................]   0 % 0/100 courriers"},
      {50, 100, seconds(10), "[###############...............]  50 % 50/100 courriers  5/s  reste 0:10"},
      {100, 100, seconds(4), "[##############################] 100 % 100/100 courriers  25/s  reste 0:00"},
      {1000, 100000, seconds(1), "[..............................]   1 % 1000/100000 courriers  1000/s  reste 1:39"},
      {1, 7201, seconds(1), "[..............................]   0 % 1/7201 courriers  1/s  reste 2:00:00"},
      {250, 100, seconds(1), "[##############################] 100 % 100/100 courriers  100/s  reste 0:00"},
      {5, 0, seconds(1), "[##############################] 100 % 1/1 courriers  1/s  reste 0:00"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(TerminalProgressBar::Line(c.position, c.maximum, c.elapsed), c.line)
        << c.position << "/" << c.maximum;
  }
}

// The clock is a plain member that moves when a test adds to it, so the redraw interval is tested
// without waiting.
class TerminalProgressTest : public ::testing::Test {
 protected:
  // Each draw starts by returning to the line's beginning, so the carriage returns count the
  // draws.
  std::size_t Draws() const {
    const std::string text = out_.str();
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
  }
  std::ostringstream out_;
  std::chrono::steady_clock::time_point now_{};
  // Declared last because members are built in declaration order and the bar is given the stream
  // and a reader of the clock.
  TerminalProgressBar bar_{out_, [this] { return now_; }, milliseconds(200)};
};

TEST_F(TerminalProgressTest, RedrawsAtMostOnceAnIntervalAndEndsItsLine) {
  HeadlessProgress progress;
  progress.SetBar(&bar_);
  progress.SetBarVisible(false);
  progress.Show();
  progress.SetMaximum(1000);
  progress.SetPosition(0);
  EXPECT_EQ(out_.str(), "");  // nothing before the bar shows
  progress.SetBarVisible(true);
  EXPECT_EQ(Draws(), 1u);
  // The clock moves at 100, 200 and so on up to 900. Redraws fall at 200, 400, 600 and 800 ms,
  // which with the first draw makes 5.
  for (long long i = 1; i < 1000; ++i) {
    if (i % 100 == 0) now_ += milliseconds(100);  // 1,000 letters in 1 s
    progress.SetPosition(i);
  }
  EXPECT_EQ(Draws(), 5u);  // every 200 ms
  now_ += milliseconds(100);
  progress.SetPosition(1000);
  EXPECT_EQ(Draws(), 6u);  // the last letter
  progress.Hide();
  const std::string text = out_.str();
  EXPECT_TRUE(text.ends_with("\r[##############################] 100 % 1000/1000 courriers  1000/s  reste 0:00\n"))
      << text;
  // The single newline comes from the end of the bar; the redraws stay on one line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST_F(TerminalProgressTest, AShorterLineBlanksWhatTheLongerOneLeft) {
  bar_.SetMaximum(100000);
  bar_.SetVisible(true);
  now_ += seconds(1);
  // A long line, 99999/100000 at 99999/s, is drawn first so that 5/5 a second later has something
  // to cover.
  bar_.SetPosition(99999);
  bar_.SetMaximum(5);
  now_ += seconds(1);
  bar_.SetPosition(5);
  const std::string text = out_.str();
  const std::string last = text.substr(text.rfind('\r') + 1);
  const std::string previous = text.substr(0, text.rfind('\r'));
  const std::string before = previous.substr(previous.rfind('\r') + 1);
  // Equal lengths show that the new line was padded to the old one's width; without the padding,
  // the tail of the old text would stay on the terminal.
  EXPECT_EQ(last.size(), before.size());
  EXPECT_TRUE(last.ends_with("  ")) << last;
}

// Hiding must not write a lone newline when no line was ever drawn.
TEST_F(TerminalProgressTest, ARunThatNeverShowsItsBarWritesNothing) {
  HeadlessProgress progress;
  progress.SetBar(&bar_);
  progress.SetBarVisible(false);
  progress.Show();
  progress.Hide();
  EXPECT_EQ(out_.str(), "");
}

}  // namespace
}  // namespace classement
