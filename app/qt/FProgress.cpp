/*
 * Builds the progress window at a fixed size, a status line above a gauge, then passes the run's
 * calls on to these two controls. A status text goes to the label first and then to the observer,
 * if one is set. When the program shows the window, showEvent has FormShow bring it to the front.
 */
#include "app/qt/FProgress.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QShowEvent>

#include "app/AppTexts.h"
#include "app/qt/Gauge.h"
#include "app/qt/Look.h"

namespace classement {

TProgressDlg::TProgressDlg()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("ProgressDlg");
  setWindowTitle(QString::fromUtf8(app_texts::kProgressCaption));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(WindowFont(8));
  SetBackground(*this, ButtonFaceColour());
  setCursor(Qt::WaitCursor);

  panel1_ = new QFrame(this);
  panel1_->setObjectName("Panel1");
  panel1_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel1_->setLineWidth(1);
  panel1_->setGeometry(0, 0, kClientWidth, kClientHeight);

  // One pixel is left on each side for the panel's raised edge. Of the 53 rows, the status takes 1
  // to 25 and the gauge, starting at 53 - 1 - 25 = 27, takes 27 to 51.
  const int inner_width = kClientWidth - 2;
  p_etat_ = new QLabel(panel1_);
  p_etat_->setObjectName("PEtat");
  p_etat_->setTextFormat(Qt::PlainText);
  p_etat_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  p_etat_->setIndent(4);
  p_etat_->setFont(WindowFont(8));
  p_etat_->setGeometry(1, 1, inner_width, 25);
  p_etat_->setText(QString::fromUtf8(app_texts::kProgressFirstStatus));

  gauge1_ = new Gauge(panel1_);
  gauge1_->setObjectName("Gauge1");
  gauge1_->setGeometry(1, kClientHeight - 1 - 25, inner_width, 25);
  // The maximum goes first, since SetPosition clamps to the maximum in force.
  gauge1_->SetMaximum(100);
  gauge1_->SetPosition(70);

  CentreOnScreen(*this);
}

TProgressDlg::~TProgressDlg() = default;

void TProgressDlg::FormShow() {
  raise();
  activateWindow();
}

void TProgressDlg::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, as when a minimised window is restored,
  // and do not raise it again.
  if (!event->spontaneous()) FormShow();
}

void TProgressDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

void TProgressDlg::SetStatus(const std::string& text) {
  p_etat_->setText(QString::fromStdString(text));
  if (status_observer_) status_observer_(text);
}

void TProgressDlg::SetBarVisible(bool visible) { gauge1_->setVisible(visible); }

void TProgressDlg::SetMaximum(long long maximum) { gauge1_->SetMaximum(maximum); }

void TProgressDlg::SetPosition(long long position) { gauge1_->SetPosition(position); }

}  // namespace classement
