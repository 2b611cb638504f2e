/*
 * Gives Qt widgets a common look: font, palette colours and a place in the middle of the screen.
 * The helpers keep no state; they read the application's palette or change the widget passed in.
 */
#include "app/Look.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStringList>

namespace classement {

QFont WindowFont(int point_size, bool bold) {
  QFont font;
  // Qt tries the families in this order, and the style hint guides its choice when none is
  // installed.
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
  // Starting from the widget's own palette keeps the roles not set here, so background and text
  // colour can be set in either order.
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  palette.setColor(QPalette::Base, colour);
  widget.setPalette(palette);
  // Without this, a plain child widget would not paint its Window colour.
  widget.setAutoFillBackground(true);
}

void SetTextColour(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  widget.setPalette(palette);
}

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // Subtracting half the size from the centre gives the top left corner: a 400 by 300 window on a
  // 1920 by 1040 area at the origin goes to (759, 369).
  const QSize size = window.frameSize().isValid() ? window.frameSize() : window.size();
  window.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

}  // namespace classement
