// The waiting window WaitingForm (TWaitingForm): a borderless box asking the user to wait, with a
// disabled "&Annuler" button. The program creates it at start and never shows it.
#pragma once

#include <QWidget>

namespace classement {

class TWaitingForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 162;
  static constexpr int kClientHeight = 89;

  TWaitingForm();
};

}  // namespace classement
