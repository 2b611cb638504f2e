// The real dialogs, offscreen: captions, icons, button texts, line breaks, the answer given, and
// the file-open dialog on a sample practice: its places, folders, typed Windows paths and the
// Windows path it hands back.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "FakeMachine.h"
#include "app/qt/MachineFileDialog.h"
#include "app/qt/QtDialogs.h"
#include "app/qt/ToolkitFrench.h"
#include "platform/Platform.h"
#include "tools/sample-practice/Practice.h"

using namespace classement;

namespace {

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
  void TypedPaths_data();
  void TypedPaths();
  void Masks_data();
  void Masks();
  void OpenDialogShowsTheMachine();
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

void QtDialogsTest::TypedPaths_data() {
  QTest::addColumn<QString>("folder");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("path");  // empty: refused
  QTest::newRow("bare name") << "C:\\Quorvane\\Base" << "Vantrope.ver" << "C:\\Quorvane\\Base\\Vantrope.ver";
  QTest::newRow("from a root") << "D:\\" << "x.txt" << "D:\\x.txt";
  QTest::newRow("absolute") << "D:\\" << "C:\\Quorvane\\Vantrope.exe" << "C:\\Quorvane\\Vantrope.exe";
  QTest::newRow("lower-case drive, slashes") << "D:\\" << "c:/quorvane/base/" << "C:\\quorvane\\base";
  QTest::newRow("quoted and padded") << "C:\\" << "  \"C:\\A B\\c.ver\" " << "C:\\A B\\c.ver";
  QTest::newRow("from the drive's root") << "C:\\Quorvane\\Base" << "\\Autre" << "C:\\Autre";
  QTest::newRow("drive alone") << "C:\\Quorvane" << "D:" << "D:\\";
  QTest::newRow("parent") << "C:\\Quorvane\\Base" << "..\\Vantrope.exe" << "C:\\Quorvane\\Vantrope.exe";
  QTest::newRow("dots and doubled separators") << "C:\\Q" << ".\\a\\\\b\\..\\c" << "C:\\Q\\a\\c";
  QTest::newRow("above the root") << "C:\\" << ".." << "";
  QTest::newRow("empty") << "C:\\" << "   " << "";
  QTest::newRow("UNC") << "C:\\" << "\\\\srv\\share\\Base" << "\\\\srv\\share\\Base";
  QTest::newRow("UNC without share") << "C:\\" << "\\\\srv" << "";
  QTest::newRow("relative in UNC") << "\\\\srv\\share\\Base" << "..\\x" << "\\\\srv\\share\\x";
}

void QtDialogsTest::TypedPaths() {
  QFETCH(QString, folder);
  QFETCH(QString, typed);
  QFETCH(QString, path);
  const std::optional<std::string> got = TypedPath(folder.toStdString(), typed.toStdString());
  QCOMPARE(got ? QString::fromStdString(*got) : QString(), path);
}

void QtDialogsTest::Masks_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("masks");  // separated by ";"
  QTest::addColumn<bool>("matches");
  QTest::newRow("exact, other case") << "VANTROPE.VER" << "vantrope.ver" << true;
  QTest::newRow("extension, other case") << "Base.Ver" << "*.ver" << true;
  QTest::newRow("other name") << "VANTROPE.INI" << "vantrope.ver" << false;
  QTest::newRow("second mask") << "a.EXE" << "*.com;*.exe" << true;
  QTest::newRow("all, no dot") << "README" << "*.*" << true;
  QTest::newRow("one character") << "a1.db" << "a?.DB" << true;
  QTest::newRow("no mask") << "a" << "" << false;
}

void QtDialogsTest::Masks() {
  QFETCH(QString, name);
  QFETCH(QString, masks);
  QFETCH(bool, matches);
  std::vector<std::string> list;
  for (const QString& mask : masks.split(';', Qt::SkipEmptyParts)) list.push_back(mask.toStdString());
  QCOMPARE(MatchesMasks(name.toStdString(), list), matches);
}

namespace {

// A sample practice in a temporary prefix with drives C: and D:, seen through the real file system.
struct SamplePractice {
  QTemporaryDir prefix;
  std::unique_ptr<FileSystem> files;
  SamplePractice() {
    const std::string root = prefix.path().toStdString();
    QDir().mkpath(prefix.path() + "/drive_c");
    QDir().mkpath(prefix.path() + "/drive_d");
    files = NewFileSystem(root);
    auto registry = NewRegistry(root);
    practice::PracticeOptions options;
    options.letters = 3;
    options.patients = 1;
    practice::BuildPractice(*files, *registry, options);
  }
};

// Opens the dialog through QtDialogs, lets `act` play with it once it is up, and returns the answer.
std::optional<std::string> PlayOpenDialog(QtDialogs& dialogs, const std::string& initial_dir,
                                          const std::function<void(MachineFileDialog*)>& act) {
  WhenModalShows(
      [act](QWidget* modal) { act(qobject_cast<MachineFileDialog*>(modal)); },
      [](QWidget* modal) { return qobject_cast<MachineFileDialog*>(modal) != nullptr; });
  return dialogs.OpenFile({"Vantrope.ver", "Base Quorvane|vantrope.ver|Tous les fichiers|*.*", initial_dir});
}

QStringList Texts(QListWidget* list) {
  QStringList texts;
  for (int i = 0; list != nullptr && i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

void Type(MachineFileDialog* dialog, const QString& text) {
  dialog->findChild<QLineEdit*>("fileName")->setText(text);
  dialog->findChild<QPushButton*>("open")->click();
}

}  // namespace

// The dialog on the sample practice: the machine's drives as places, Windows paths shown and
// typed, names matched without regard to case, and an answer that is a Windows path of the machine.
void QtDialogsTest::OpenDialogShowsTheMachine() {
  SamplePractice practice;
  QVERIFY(practice.prefix.isValid());
  QVERIFY(practice.files->FileExists("C:\\Quorvane\\Base\\VANTROPE.VER"));
  QtDialogs dialogs(*practice.files, "Patch de classement des courriers");
  auto unexpected = std::make_unique<UnexpectedBoxes>();

  // The pre-filled name as it comes: "Vantrope.ver" finds VANTROPE.VER. The folder asked for is
  // missing: the dialog opens in its nearest parent.
  QStringList places, entries, labels;
  QString look_in, caption;
  std::optional<std::string> chosen = PlayOpenDialog(dialogs, "C:\\Quorvane\\Base\\Missing", [&](MachineFileDialog* d) {
    caption = d->windowTitle();
    places = Texts(d->findChild<QListWidget*>("places"));
    entries = Texts(d->findChild<QListWidget*>("entries"));
    look_in = d->findChild<QLineEdit*>("lookIn")->text();
    for (QLabel* label : d->findChildren<QLabel*>()) labels << label->text();
    d->findChild<QPushButton*>("open")->click();
  });
  QCOMPARE(caption, QString("Ouvrir"));
  QCOMPARE(places, (QStringList{"C:", "D:"}));
  QCOMPARE(look_in, QString("C:\\Quorvane\\Base"));
  QVERIFY2(entries.contains("VANTROPE.VER"), qPrintable(entries.join(", ")));
  QVERIFY2(entries.contains("Letters"), qPrintable(entries.join(", ")));  // folders are listed
  QVERIFY2(!entries.contains("LETTERS.DB"), qPrintable(entries.join(", ")));  // other files are not
  QCOMPARE(labels, (QStringList{"&Regarder dans :", "&Nom de fichier :", "&Type de fichier :"}));
  QCOMPARE(QString::fromStdString(chosen.value_or("")), QString("C:\\Quorvane\\Base\\Vantrope.ver"));

  // A Windows path typed or pasted, in any case, with either separator.
  chosen = PlayOpenDialog(dialogs, "D:\\", [](MachineFileDialog* d) { Type(d, "c:/QUORVANE/vantrope.EXE"); });
  QCOMPARE(QString::fromStdString(chosen.value_or("")), QString("C:\\QUORVANE\\vantrope.EXE"));
  QVERIFY(practice.files->FileExists(*chosen));

  // A folder typed opens it; a place clicked opens its drive; a name then resolves there.
  QString after_folder, after_place;
  chosen = PlayOpenDialog(dialogs, "C:\\Quorvane\\Base", [&](MachineFileDialog* d) {
    Type(d, "..");
    after_folder = QString::fromStdString(d->Folder());
    auto* drives = d->findChild<QListWidget*>("places");
    emit drives->itemClicked(drives->item(1));
    after_place = QString::fromStdString(d->Folder());
    Type(d, "C:\\quorvane");
    Type(d, "base\\VANTROPE.ver");
  });
  QCOMPARE(after_folder, QString("C:\\Quorvane"));
  QCOMPARE(after_place, QString("D:\\"));
  QCOMPARE(QString::fromStdString(chosen.value_or("")), QString("C:\\quorvane\\base\\VANTROPE.ver"));
  QCOMPARE(unexpected->Texts(), QStringList{});
  unexpected.reset();  // the box comes now, and this part answers it

  // A name that is nowhere: the French box, the dialog stays; then cancelled.
  QString box_text;
  bool still_open = false;
  chosen = PlayOpenDialog(dialogs, "C:\\Quorvane\\Base", [&](MachineFileDialog* d) {
    WhenModalShows(
        [&](QWidget* modal) {
          auto* box = qobject_cast<QMessageBox*>(modal);
          box_text = box->text();
          box->buttons().front()->click();
        },
        [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; });
    Type(d, "absent.ver");
    still_open = d->isVisible();
    d->findChild<QPushButton*>("cancel")->click();
  });
  QVERIFY(!chosen);
  QVERIFY(still_open);
  QCOMPARE(box_text, QString("absent.ver\nFichier introuvable.\nVérifiez que le nom de fichier indiqué est correct."));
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
