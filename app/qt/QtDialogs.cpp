/*
 * Puts the program's messages, questions and file choice on screen through modal Qt boxes, each
 * call returning only once its box is closed. The public methods pick caption and icon, then share
 * the same text preparation. Button captions come from the application's own texts, so they don't
 * depend on Qt's translation being installed. Only the file choice uses the machine's FileSystem.
 */
#include "app/qt/QtDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <utility>
#include <vector>

#include "app/AppTexts.h"
#include "app/DialogTexts.h"
#include "app/qt/MachineFileDialog.h"
#include "app/SplitText.h"

namespace classement {
namespace {

// Each carriage return is replaced by exactly one line feed: "a\rb" shows as two lines.
QString ShownText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

QMessageBox::Icon IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::kError:
      return QMessageBox::Critical;
    case MessageKind::kWarning:
      return QMessageBox::Warning;
    case MessageKind::kInformation:
      return QMessageBox::Information;
    case MessageKind::kPlain:
      return QMessageBox::NoIcon;
  }
  // Reached only by a value outside the enumeration.
  return QMessageBox::NoIcon;
}

void ShowBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text) {
  QMessageBox box(icon, QString::fromStdString(caption), ShownText(text), QMessageBox::NoButton);
  // Keeps Qt from guessing the format: a text containing "<b>" is shown as typed.
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QString::fromUtf8(app_texts::kOkButton), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

}  // namespace

// Walks the parts two by two, text then masks: "Base|a.ver;b.ver" gives "Base (a.ver b.ver)",
// further pairs following after ";;". A last text without masks is dropped by the i + 1 bound, and
// empty masks are skipped.
std::string QtNameFilters(const std::string& windows_filter) {
  const std::vector<std::string> parts = SplitText(windows_filter, '|');
  std::string result;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string masks;
    for (const std::string& mask : SplitText(parts[i + 1], ';')) {
      if (mask.empty()) continue;
      if (!masks.empty()) masks += ' ';
      masks += mask;
    }
    if (!result.empty()) result += ";;";
    result += parts[i] + " (" + masks + ")";
  }
  return result;
}

QtDialogs::QtDialogs(FileSystem& files, std::string application_title)
    : files_(files), application_title_(std::move(application_title)) {}

void QtDialogs::ShowMessage(MessageKind kind, const std::string& text) {
  ShowBox(IconOf(kind), CaptionOf(kind, application_title_), text);
}

void QtDialogs::ShowApplicationError(const std::string& text) {
  ShowBox(QMessageBox::Critical, application_title_, text);
}

bool QtDialogs::Confirm(const std::string& text) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(app_texts::kConfirmationCaption),
                  ShownText(text), QMessageBox::NoButton);
  box.setTextFormat(Qt::PlainText);
  QPushButton* yes = box.addButton(QString::fromUtf8(app_texts::kYesButton), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QString::fromUtf8(app_texts::kNoButton), QMessageBox::NoRole);
  box.setDefaultButton(yes);
  // Escape or closing the box counts as a no, so the answer is false; Enter takes yes.
  box.setEscapeButton(no);
  box.exec();
  // The buttons are custom ones, so the answer is read by comparing the clicked button and not
  // from exec().
  return box.clickedButton() == yes;
}

std::optional<std::string> QtDialogs::OpenFile(const OpenDialogSettings& settings) {
  MachineFileDialog dialog(files_, settings, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Copied into the result before the dialog, which owns the path, is destroyed.
  return dialog.Chosen();
}

void QtDialogs::Beep() { QApplication::beep(); }

}  // namespace classement
