/*
 * Draws a progress bar with its percentage in the middle. The setters keep the position between 0
 * and the maximum, then compare the percentage before and after, so that small moves in a long
 * count cost no painting.
 */
#include "app/Gauge.h"

#include <QPainter>
#include <QString>
#include <algorithm>

#include "app/Look.h"

namespace classement {

Gauge::Gauge(QWidget* parent) : QWidget(parent) { setFont(WindowFont(8)); }

int Gauge::PercentageOf(long long position, long long maximum) {
  if (maximum <= 0 || position <= 0) return 0;
  if (position >= maximum) return 100;
  // position × 100 could overflow for huge counts: split it into the whole hundredths and the rest,
  // both of which stay in range since position < maximum.
  const long long whole = position / maximum;  // 0 here
  const long long rest = position % maximum;
  long long percent = whole * 100;
  // Up to 2^56, rest * 100 stays below 2^63 because 100 < 128. The division rounds down: 2 of 3
  // gives 66.
  if (maximum <= (static_cast<long long>(1) << 56)) {
    percent += rest * 100 / maximum;
  } else {
    percent += static_cast<long long>(static_cast<long double>(rest) * 100.0L /
                                      static_cast<long double>(maximum));
  }
  return static_cast<int>(std::clamp<long long>(percent, 0, 100));
}

void Gauge::SetMaximum(long long maximum) {
  const int before = Percentage();
  maximum_ = std::max<long long>(maximum, 0);
  // A lower maximum pulls the position down with it: 80 of 100 becomes 50 of 50.
  position_ = std::min(position_, maximum_);
  RepaintIfPercentageChanged(before);
}

void Gauge::SetPosition(long long position) {
  const int before = Percentage();
  // While the maximum is 0 the position stays 0, so the maximum has to be set first.
  position_ = std::clamp<long long>(position, 0, maximum_);
  RepaintIfPercentageChanged(before);
}

void Gauge::RepaintIfPercentageChanged(int before) {
  // repaint() draws at once, without waiting for the event loop.
  if (Percentage() != before) repaint();
}

void Gauge::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect area = rect();
  painter.fillRect(area, ButtonFaceColour());
  const int percent = Percentage();
  const int filled = area.width() * percent / 100;
  if (filled > 0) painter.fillRect(QRect(area.left(), area.top(), filled, area.height()), kGaugeFillColour);
  painter.setPen(Qt::white);
  painter.setFont(font());
  painter.drawText(area, Qt::AlignCenter, QString::number(percent) + "%");
}

}  // namespace classement
