/*
 * Builds a fixed-size, frameless top-level window by hand, with absolute coordinates instead of a
 * layout; showing it is left to the caller.
 */
#include "app/qt/WaitForm.h"

#include <QLabel>
#include <QPushButton>

#include "app/AppTexts.h"
#include "app/qt/Look.h"

namespace classement {

TWaitingForm::TWaitingForm() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName("WaitingForm");
  setFixedSize(kClientWidth, kClientHeight);
  setFont(WindowFont(8));
  SetBackground(*this, ButtonFaceColour());

  // Having the window as parent, the heading and the button are freed with it.
  auto* heading = new QLabel(this);
  heading->setObjectName("Label1");
  heading->setTextFormat(Qt::PlainText);
  heading->setAlignment(Qt::AlignCenter);
  heading->setFont(WindowFont(10, true));
  heading->setText(QString::fromUtf8(app_texts::kWaitingHeading));
  heading->setGeometry(0, 0, kClientWidth, 49);
  SetBackground(*heading, QColor(0, 0, 128));
  SetTextColour(*heading, Qt::white);

  auto* cancel = new QPushButton(QString::fromUtf8(app_texts::kCancelCaption), this);
  cancel->setObjectName("BtAnnuler");
  // Centred by integer division: (162 - 75) / 2 puts the left edge at 43.
  cancel->setGeometry((kClientWidth - 75) / 2, 56, 75, 25);
  cancel->setEnabled(false);

  // Comes last, once the size is fixed.
  CentreOnScreen(*this);
}

}  // namespace classement
