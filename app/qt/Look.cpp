#include "app/qt/Look.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <algorithm>

namespace classement {

QFont WindowFont(int point_size, bool bold) {
  QFont font;
  font.setFamilies(QStringList{"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Liberation Sans",
                               "Nimbus Sans", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(point_size);
  font.setBold(bold);
  return font;
}

QColor ButtonFaceColour() { return QApplication::palette().color(QPalette::Button); }

QColor ShadowColour() { return QApplication::palette().color(QPalette::Dark); }

void SetBackground(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  palette.setColor(QPalette::Base, colour);
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

void SetTextColour(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  widget.setPalette(palette);
}

QPoint CentredFrameTopLeft(const QRect& available, const QSize& frame) {
  const QPoint centred = available.center() - QPoint(frame.width() / 2, frame.height() / 2) + QPoint(1, 1);
  // Pushed back inside the area, the title bar last: a frame taller than the screen keeps its
  // title bar in sight, where the window can be moved from.
  const int x = std::max(available.left(), std::min(centred.x(), available.right() + 1 - frame.width()));
  const int y = std::max(available.top(), std::min(centred.y(), available.bottom() + 1 - frame.height()));
  return QPoint(x, y);
}

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // Before the window is shown its frame is not known yet: the title bar and the borders are
  // counted as the style draws them, so that the whole frame, not only the client area, is
  // centred and kept on the screen (at 200 % on a small screen the bottom fell off it).
  QSize frame = window.frameSize();
  if (frame == window.size()) {
    const int border = window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    frame += QSize(2 * border, title + 2 * border);
  }
  window.move(CentredFrameTopLeft(screen->availableGeometry(), frame));
}

}  // namespace classement
