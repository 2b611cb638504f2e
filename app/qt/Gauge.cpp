#include "app/qt/Gauge.h"

#include "app/GaugeMath.h"

#include <QPainter>
#include <QString>
#include <algorithm>
#include <utility>

#include "app/qt/Look.h"

namespace classement {

Gauge::Gauge(QWidget* parent) : QWidget(parent) { setFont(WindowFont(8)); }

int Gauge::PercentageOf(long long position, long long maximum) {
  return GaugePercentage(position, maximum);
}

void Gauge::SetMaximum(long long maximum) {
  const int before = Percentage();
  maximum_ = std::max<long long>(maximum, 0);
  position_ = std::min(position_, maximum_);
  RepaintIfPercentageChanged(before);
}

void Gauge::SetPosition(long long position) {
  const int before = Percentage();
  position_ = std::clamp<long long>(position, 0, maximum_);
  RepaintIfPercentageChanged(before);
}

void Gauge::RepaintIfPercentageChanged(int before) {
  if (Percentage() != before) repaint();
}

void Gauge::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect area = rect();
  painter.fillRect(area, ButtonFaceColour());
  const int percent = Percentage();
  const int filled = area.width() * percent / 100;
  const QRect done(area.left(), area.top(), filled, area.height());
  const QRect left_to_do(area.left() + filled, area.top(), area.width() - filled, area.height());
  if (filled > 0) painter.fillRect(done, kGaugeFillColour);
  // The text is drawn as a Windows gauge draws it, inverting what lies beneath: a dark grey over
  // the light unfilled part, a dark brown over the sky-blue fill, each readable where it falls,
  // also when the edge of the fill cuts through the text (white was unreadable over the unfilled
  // part and weak over the fill).
  painter.setFont(font());
  const QString text = QString::number(percent) + "%";
  for (const auto& [part, beneath] : {std::pair{left_to_do, ButtonFaceColour()}, std::pair{done, kGaugeFillColour}}) {
    if (part.isEmpty()) continue;
    painter.save();
    painter.setClipRect(part);
    painter.setPen(GaugeTextColourOver(beneath));
    painter.drawText(area, Qt::AlignCenter, text);
    painter.restore();
  }
}

QColor Gauge::GaugeTextColourOver(const QColor& beneath) {
  return QColor::fromRgb(classement::GaugeTextColourOver(beneath.rgb() & 0xFFFFFFu));
}

}  // namespace classement
