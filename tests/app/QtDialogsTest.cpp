// The real dialogs, offscreen: captions, icons, button texts, line breaks, the answer given, and
// the file-open dialog's folder, filter and the Windows path it hands back.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "FakeMachine.h"
#include "app/QtDialogs.h"
#include "app/ToolkitFrench.h"
#include "platform/WindowsPath.h"

using namespace classement;

namespace {

// Folders of a temporary directory seen as drive C:.
class TempDriveFileSystem : public testing::FakeFileSystem {
 public:
  explicit TempDriveFileSystem(QString root) : root_(std::move(root)) {}
  std::optional<std::string> NativePathOfFolder(const std::string& path) override {
    if (path.rfind("C:\\", 0) != 0) return std::nullopt;
    QString native = root_ + "/" + QString::fromStdString(path.substr(3)).replace('\\', '/');
    if (!QDir(native).exists()) return std::nullopt;
    return QDir::cleanPath(native).toStdString();
  }
  std::optional<std::string> WindowsPathOfNative(const std::string& native_path) override {
    const QString native = QDir::cleanPath(QString::fromStdString(native_path));
    if (!native.startsWith(root_ + "/")) return std::nullopt;
    return "C:\\" + native.mid(root_.size() + 1).replace('/', '\\').toStdString();
  }

 private:
  QString root_;
};

// Runs `inspect` on the next modal box once it is up and, when `ready` is given, once `ready`
// says the box has come as far as the test needs (a file dialog's model reads its folder in the
// background, and a loaded machine can take a while).
void WhenModalShows(std::function<void(QWidget*)> inspect, std::function<bool(QWidget*)> ready = {}) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, inspect, ready] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || (ready && !ready(modal))) return;
    timer->stop();
    timer->deleteLater();
    inspect(modal);
  });
  timer->start();
}

// While alive, closes any message box that comes up and keeps its text: a box that the test did
// not expect then fails the test instead of waiting for a click that never comes.
class UnexpectedBoxes {
 public:
  UnexpectedBoxes() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts_ << box->text();
        box->buttons().front()->click();
      }
    });
    timer_.start();
  }
  const QStringList& Texts() const { return texts_; }

 private:
  QTimer timer_;
  QStringList texts_;
};

QAbstractButton* ButtonNamed(QMessageBox* box, const QString& text) {
  for (QAbstractButton* button : box->buttons()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

}  // namespace

class QtDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void MessageBoxes_data();
  void MessageBoxes();
  void Confirmation_data();
  void Confirmation();
  void NameFilters_data();
  void NameFilters();
  void OpenDialogWorksOnWindowsPaths();
  void ToolkitTextsAreFrench();
};

void QtDialogsTest::MessageBoxes_data() {
  QTest::addColumn<int>("kind");  // -1: the default error box
  QTest::addColumn<QString>("caption");
  QTest::addColumn<int>("icon");
  QTest::newRow("error") << int(MessageKind::kError) << "Erreur" << int(QMessageBox::Critical);
  QTest::newRow("warning") << int(MessageKind::kWarning) << "Avertissement" << int(QMessageBox::Warning);
  QTest::newRow("information") << int(MessageKind::kInformation) << "Information"
                               << int(QMessageBox::Information);
  QTest::newRow("plain") << int(MessageKind::kPlain) << "Patch de classement des courriers"
                         << int(QMessageBox::NoIcon);
  QTest::newRow("default error box") << -1 << "Patch de classement des courriers"
                                     << int(QMessageBox::Critical);
}

void QtDialogsTest::MessageBoxes() {
  QFETCH(int, kind);
  QFETCH(QString, caption);
  QFETCH(int, icon);
  testing::FakeFileSystem files;
  QtDialogs dialogs(files, "Patch de classement des courriers");
  QString seen_caption;
  QString seen_text;
  int seen_icon = -1;
  QStringList seen_buttons;
  WhenModalShows([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) return;
    seen_caption = box->windowTitle();
    seen_text = box->text();
    seen_icon = box->icon();
    for (QAbstractButton* button : box->buttons()) seen_buttons << button->text();
    box->buttons().front()->click();
  });
  const std::string text = "Ligne un\rLigne <b>deux</b>";
  if (kind < 0) {
    dialogs.ShowApplicationError(text);
  } else {
    dialogs.ShowMessage(static_cast<MessageKind>(kind), text);
  }
  QCOMPARE(seen_caption, caption);
  QCOMPARE(seen_text, QString("Ligne un\nLigne <b>deux</b>"));
  QCOMPARE(seen_icon, icon);
  QCOMPARE(seen_buttons, QStringList{"OK"});
}

void QtDialogsTest::Confirmation_data() {
  QTest::addColumn<QString>("press");
  QTest::addColumn<bool>("answer");
  QTest::newRow("yes") << "&Oui" << true;
  QTest::newRow("no") << "&Non" << false;
  QTest::newRow("escape") << "" << false;
}

void QtDialogsTest::Confirmation() {
  QFETCH(QString, press);
  QFETCH(bool, answer);
  testing::FakeFileSystem files;
  QtDialogs dialogs(files, "Patch de classement des courriers");
  QString seen_caption;
  QStringList seen_buttons;
  WhenModalShows([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) return;
    seen_caption = box->windowTitle();
    for (QAbstractButton* button : box->buttons()) seen_buttons << button->text();
    if (press.isEmpty()) {
      QTest::keyClick(box, Qt::Key_Escape);
    } else {
      ButtonNamed(box, press)->click();
    }
  });
  QCOMPARE(dialogs.Confirm("Quorvane SQL est-il installé à cet endroit ?"), answer);
  QCOMPARE(seen_caption, QString("Confirmation"));
  seen_buttons.sort();
  QCOMPARE(seen_buttons, (QStringList{"&Non", "&Oui"}));
}

void QtDialogsTest::NameFilters_data() {
  QTest::addColumn<QString>("windows");
  QTest::addColumn<QString>("qt");
  QTest::newRow("one entry") << "Base Quorvane|vantrope.ver" << "Base Quorvane (vantrope.ver)";
  QTest::newRow("two masks") << "Programmes|*.exe;*.com" << "Programmes (*.exe *.com)";
  QTest::newRow("two entries") << "Programme Quorvane|Vantrope.exe|Tous|*.*"
                               << "Programme Quorvane (Vantrope.exe);;Tous (*.*)";
  QTest::newRow("display text without mask") << "Seul" << "";
}

void QtDialogsTest::NameFilters() {
  QFETCH(QString, windows);
  QFETCH(QString, qt);
  QCOMPARE(QString::fromStdString(QtNameFilters(windows.toStdString())), qt);
}

void QtDialogsTest::OpenDialogWorksOnWindowsPaths() {
  QTemporaryDir drive;
  QVERIFY(drive.isValid());
  const QString root = QDir::cleanPath(drive.path());
  QVERIFY(QDir().mkpath(root + "/Quorvane/Base"));
  QFile version(root + "/Quorvane/Base/vantrope.ver");
  QVERIFY(version.open(QIODevice::WriteOnly));
  version.close();
  TempDriveFileSystem files(root);
  QtDialogs dialogs(files, "Patch de classement des courriers");

  QString seen_folder;
  QStringList seen_filters;
  const QString file = root + "/Quorvane/Base/vantrope.ver";
  UnexpectedBoxes unexpected;
  WhenModalShows(
      [&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) QMetaObject::invokeMethod(dialog, "accept");
      },
      // Accepted only once the dialog resolves the selection to the file itself: before its model
      // has read the folder, the name may resolve elsewhere and the dialog refuses it with a box.
      [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) return true;
        if (seen_folder.isEmpty()) {  // as it opened, before the selection moves it
          seen_folder = QDir::cleanPath(dialog->directory().absolutePath());
          seen_filters = dialog->nameFilters();
        }
        dialog->selectFile(file);
        return dialog->selectedFiles() == QStringList{file};
      });
  // The initial folder "C:\Quorvane\Base\Missing" does not exist: the dialog opens in its parent.
  const std::optional<std::string> chosen =
      dialogs.OpenFile({"Vantrope.ver", "Base Quorvane|vantrope.ver", "C:\\Quorvane\\Base\\Missing"});
  QCOMPARE(seen_folder, root + "/Quorvane/Base");
  QCOMPARE(seen_filters, QStringList{"Base Quorvane (vantrope.ver)"});
  QVERIFY(chosen.has_value());
  QCOMPARE(QString::fromStdString(*chosen), QString("C:\\Quorvane\\Base\\vantrope.ver"));
  QCOMPARE(unexpected.Texts(), QStringList{});

  WhenModalShows([&](QWidget* modal) {
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) dialog->reject();
  });
  QVERIFY(!dialogs.OpenFile({"Vantrope.ver", "Base Quorvane|vantrope.ver", "C:\\Quorvane\\Base"}));
}

// The toolkit's standard texts, once its French translation is installed as the program does.
void QtDialogsTest::ToolkitTextsAreFrench() {
  QVERIFY(InstallToolkitFrench(*QCoreApplication::instance()));
  QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Close | QDialogButtonBox::Open);
  QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QString("Annuler"));
  QCOMPARE(buttons.button(QDialogButtonBox::Close)->text(), QString("Fermer"));
  QCOMPARE(buttons.button(QDialogButtonBox::Open)->text(), QString("Ouvrir"));
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  QStringList labels;
  for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
    auto* label = dialog.findChild<QLabel*>(name);
    QVERIFY2(label != nullptr, name);
    labels << label->text();
  }
  QCOMPARE(labels, (QStringList{"Voir dans :", "&Nom de fichier :", "Fichiers de type :"}));
}

QTEST_MAIN(QtDialogsTest)
#include "QtDialogsTest.moc"
