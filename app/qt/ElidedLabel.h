// A one-line label that keeps its whole text but, when that text is wider than the label, shows
// it cut in the middle with an ellipsis ("C:\Cabinet\…\Base\") and offers the whole as a tooltip:
// a long folder keeps both its drive and its last folders in sight. text() stays the whole text,
// so whatever reads the caption (the headless transcript) sees it unchanged.
#pragma once

#include <QLabel>

namespace classement {

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  // Sizes the label to its text, but never past `right_limit` in its parent's coordinates; sets
  // `whole` as the tooltip when the text does not fit, clears it otherwise.
  void FitTo(int right_limit, const QString& whole);

  // The text as painted: the whole text, or the text cut in the middle.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace classement
