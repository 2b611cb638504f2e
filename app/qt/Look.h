// The look shared by the windows: the window font and the few colours they name.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace classement {

// "MS Sans Serif" at the given size; where that font is absent the font matcher picks the
// closest sans-serif font present.
QFont WindowFont(int point_size, bool bold = false);

// The system's button-face colour and its shadow colour, as the current palette gives them.
QColor ButtonFaceColour();
QColor ShadowColour();

inline const QColor kTitleStripColour(255, 255, 255);
inline const QColor kBottomStripColour(255, 251, 240);  // cream
inline const QColor kGaugeFillColour(166, 202, 240);    // sky blue

// Paints the widget's own background in the given colour.
void SetBackground(QWidget& widget, const QColor& colour);

// Sets the text colour of a label-like widget.
void SetTextColour(QWidget& widget, const QColor& colour);

// Puts a top-level window, its whole frame, in the middle of its screen's available area, kept
// inside it (its title bar first when it cannot fit).
void CentreOnScreen(QWidget& window);

// Where a frame of that size goes: centred in `available`, then pushed back inside it, its top
// left corner last.
QPoint CentredFrameTopLeft(const QRect& available, const QSize& frame);

}  // namespace classement
