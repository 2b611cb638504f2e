// Gauge1: a horizontal percentage bar.
//
// Background in the button-face colour, filled from the left in sky blue over the share done, with
// the percentage written in the middle: the whole number followed by "%", in the inverse of the
// colour beneath it (GaugeTextColourOver), so readable over both parts. The percentage
// is the integer part of position × 100 ÷ maximum, and 0 when the maximum is 0. The minimum is
// always 0. The bar repaints at once whenever its whole percentage changes, and only then, so that
// a run over many rows does not spend its time painting.
#pragma once

#include <QColor>
#include <QWidget>

namespace classement {

class Gauge : public QWidget {
 public:
  explicit Gauge(QWidget* parent = nullptr);

  long long Maximum() const { return maximum_; }
  long long Position() const { return position_; }
  int Percentage() const { return PercentageOf(position_, maximum_); }

  // A negative maximum counts as 0; a position above the new maximum is lowered to it.
  void SetMaximum(long long maximum);
  // Clamped to 0 .. maximum.
  void SetPosition(long long position);

  // The integer part of position × 100 ÷ maximum for 0 <= position <= maximum; 0 when maximum is 0.
  static int PercentageOf(long long position, long long maximum);

  // The text's colour over a part of the bar painted `beneath`: its inverse.
  static QColor GaugeTextColourOver(const QColor& beneath);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void RepaintIfPercentageChanged(int before);

  long long maximum_ = 100;
  long long position_ = 0;
};

}  // namespace classement
