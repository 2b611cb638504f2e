/*
 * Keeps the full text in the label and cuts it only while painting, after sizing the label to the
 * room its caller allows.
 */
#include "app/qt/ElidedLabel.h"

#include <QPainter>
#include <algorithm>

namespace classement {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void ElidedLabel::FitTo(int right_limit, const QString& whole) {
  adjustSize();
  // A label placed past the limit gets no room at all, rather than a negative width.
  const int room = std::max(0, right_limit - x());
  const bool fits = width() <= room;
  if (!fits) resize(room, height());
  setToolTip(fits ? QString() : whole);
}

QString ElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(contentsRect(), static_cast<int>(alignment()), ShownText());
}

}  // namespace classement
