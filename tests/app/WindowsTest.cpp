// The windows as the user and the other layers see them: controls, texts, looks and states at
// creation, the wizard's step evaluation, the close, the run's entry and the default error box.
#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "WindowRig.h"
#include "app/qt/ElidedLabel.h"
#include "app/qt/FileCopyAnimation.h"
#include "app/qt/Gauge.h"
#include "app/qt/Look.h"
#include "app/qt/WaitForm.h"
#include "platform/Errors.h"

using namespace classement;
using namespace classement::testing;

namespace {

// Searches all descendants by object name and gives null if there is none. The window itself is
// not among its own descendants, so its name cannot be looked up this way.
QWidget* Control(QWidget& window, const QString& name) {
  return window.findChild<QWidget*>(name);
}

// Gives a null string for a control that is neither a label nor a button, and also for a null
// pointer, since the casts then fail.
QString TextOf(QWidget* control) {
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  return QString();
}

// Asks for the role the control really paints its background with, since that role can differ from
// one widget to another.
QColor BackgroundOf(QWidget* control) {
  return control->palette().color(control->backgroundRole());
}

enum class Step1 { kNothing, kPrompt, kSuccess, kThrowDatabaseError, kThrowAbort };

}  // namespace

// Lets the enumeration be a column of a test table. The macro specialises a Qt template, so it has
// to stand at global scope, after the namespace is closed.
Q_DECLARE_METATYPE(Step1)

class WindowsTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs the private slots in this order. A slot ending in _data is not a test: it fills
  // the table, and the slot of the same name then runs once for each row.
  void ControlsAtCreation_data();
  void ControlsAtCreation();
  void MainWindowFrame();
  void Colours_data();
  void Colours();
  void ExplanationLines();
  void OpenDialogSettingsAtCreation();
  void ProgressWindowAtCreation();
  void WaitingWindowAtCreation();
  void StartShowsTheStepReached_data();
  void StartShowsTheStepReached();
  void StepZeroProcessesPendingMessagesBeforeAdvancing();
  void StepZeroMakesTheSelectionPanelFill();
  void CloseClosesDatasetsThenTerminates();
  void CloseBeforeAnyConnection();
  void TitleBarCloseTerminates();
  void TitleBarCloseWaitsForTheRun();
  void LongFolderIsElidedInTheMiddle();
  void WholeFrameStaysOnTheScreen_data();
  void WholeFrameStaysOnTheScreen();
  void ExecuterHandsTheRunItsComponents();
  void ExecuterErrorsReachTheDefaultBox_data();
  void ExecuterErrorsReachTheDefaultBox();
  void BrowseButtonRunsTheSelection();
  void RunWindowOperations();
  void ProgressWindowOperations();
  void DefaultErrorText_data();
  void DefaultErrorText();
  void KeyboardOnlyFromStartToTheFinalBox();
};

// The row's name is the object name of the control to look up, so renaming a row changes what is
// tested. Places are relative to the parent. The three strips fill the window's height: 57 for
// PTitre, 375 for the middle and 64 for PBottom make 496.
void WindowsTest::ControlsAtCreation_data() {
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("place");  // width or height -1: sized to its text
  QTest::addColumn<bool>("shown");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("points");  // 0: not checked
  QTest::addColumn<bool>("bold");

  // A null string means the text is not checked. It differs from the empty string in the rows
  // below, which demands an empty caption.
  const QString none;
  QTest::newRow("PTitre") << "Main" << QRect(0, 0, 603, 57) << true << true << none << 0 << false;
  QTest::newRow("Image3") << "PTitre" << QRect(0, 0, 41, 41) << false << true << none << 0 << false;
  QTest::newRow("Label7") << "PTitre" << QRect(40, 10, -1, -1) << false << true
                          << "Veuillez sélectionner la base de données de Quorvane SQL" << 12 << false;
  QTest::newRow("Label8") << "PTitre" << QRect(40, 34, -1, -1) << false << true << "Version :" << 10
                          << false;
  QTest::newRow("PBottom") << "Main" << QRect(0, 432, 603, 64) << true << true << none << 0 << false;
  QTest::newRow("Animate1") << "PBottom" << QRect(8, 0, 272, 60) << false << true << none << 0 << false;
  QTest::newRow("Button1") << "PBottom" << QRect(288, 15, 97, 33) << false << false << "&Suivant >"
                           << 10 << false;
  QTest::newRow("BtExecuter") << "PBottom" << QRect(392, 15, 97, 33) << true << false << "&Exécuter"
                              << 10 << false;
  QTest::newRow("BtFermer") << "PBottom" << QRect(496, 15, 97, 33) << true << true << "&Fermer" << 10
                            << false;
  // PMain, PSelect and Memo1 share one rectangle, so at most one of them may be shown at a time;
  // at creation it is PMain.
  QTest::newRow("PMain") << "Main" << QRect(0, 57, 603, 375) << true << true << none << 0 << false;
  QTest::newRow("Panel1") << "PMain" << QRect(48, 32, 449, 41) << true << true << none << 0 << false;
  QTest::newRow("Image1") << "Panel1" << QRect(0, 0, 41, 41) << true << true << none << 0 << false;
  QTest::newRow("LSource") << "Panel1" << QRect(40, 13, -1, -1) << true << true
                           << "Sélectionner la base" << 12 << false;
  QTest::newRow("SbRechercherSource") << "PMain" << QRect(495, 32, 57, 41) << true << true << ""
                                      << 0 << false;
  QTest::newRow("Label3") << "PMain" << QRect(48, 88, 489, 20) << true << true << "" << 12 << false;
  QTest::newRow("PSelect") << "Main" << QRect(0, 57, 603, 375) << false << true << none << 0 << false;
  QTest::newRow("Panel3") << "PSelect" << QRect(1, 1, 601, 41) << true << true
                          << "Modification du classement des courriers des patients" << 12 << true;
  QTest::newRow("ScrollBox1") << "PSelect" << QRect(1, 42, 601, 332) << true << true << none << 10
                              << false;
  QTest::newRow("Memo2") << "ScrollBox1Content" << QRect(5, 8, 585, 153) << true << true << none
                         << 10 << false;
  QTest::newRow("Label1") << "ScrollBox1Content" << QRect(8, 296, -1, -1) << true << true
                          << "Cliquez sur Exécuter pour démarrer le traitement" << 10 << true;
  QTest::newRow("Memo1") << "Main" << QRect(0, 57, 603, 375) << false << true << none << 0 << false;
  // An x of -1 leaves the position unchecked and a width of -1 the size, so this row tests the
  // parent and the states alone.
  QTest::newRow("RichEdit1") << "Main" << QRect(-1, -1, -1, -1) << false << true << none << 0
                             << false;
}

void WindowsTest::ControlsAtCreation() {
  QFETCH(QString, parent);
  QFETCH(QRect, place);
  QFETCH(bool, shown);
  QFETCH(bool, enabled);
  QFETCH(QString, text);
  QFETCH(int, points);
  QFETCH(bool, bold);

  WindowRig rig;
  QWidget* control = Control(rig.main, QTest::currentDataTag());
  QVERIFY2(control != nullptr, QTest::currentDataTag());
  // Positions are relative to the parent, so the parent is settled before they are compared.
  QCOMPARE(control->parentWidget()->objectName(), parent);
  if (place.x() >= 0) QCOMPARE(control->pos(), place.topLeft());
  if (place.width() >= 0) QCOMPARE(control->size(), place.size());
  // The window has not been shown, so isVisible() would be false for every control. isHidden()
  // tells whether the control itself was hidden.
  QCOMPARE(!control->isHidden(), shown);
  QCOMPARE(control->isEnabled(), enabled);
  if (!text.isNull()) QCOMPARE(TextOf(control), text);
  if (points > 0) {
    QCOMPARE(control->font().pointSize(), points);
    QCOMPARE(control->font().bold(), bold);
    QCOMPARE(control->font().family(), QString("MS Sans Serif"));
  }
  // A caption's width depends on the font the machine really has, so the test asks for enough room
  // instead of a fixed number of pixels.
  if (place.width() < 0 && !text.isEmpty()) {
    // Sized to its text: the whole caption fits.
    QVERIFY(control->width() >= control->fontMetrics().horizontalAdvance(text));
  }
}

void WindowsTest::MainWindowFrame() {
  WindowRig rig;
  QCOMPARE(rig.main.windowTitle(), QString("Classement des courriers des patients"));
  QCOMPARE(rig.main.size(), QSize(603, 496));
  // Equal minimum and maximum sizes keep the user from resizing the window, on which the fixed
  // places of the controls rely.
  QCOMPARE(rig.main.minimumSize(), rig.main.maximumSize());
  const Qt::WindowFlags flags = rig.main.windowFlags();
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QVERIFY(flags & Qt::WindowMinimizeButtonHint);
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  QVERIFY(flags & Qt::WindowSystemMenuHint);
  QCOMPARE(rig.main.font().family(), QString("MS Sans Serif"));
  QCOMPARE(rig.main.font().pointSize(), 8);
  // The window is built but not shown: the steps start with show(), so the wizard still stands at
  // 0 and no version is known.
  QCOMPARE(rig.main.CurrentStep(), 0);
  QCOMPARE(rig.main.LastStep(), 2);
  QVERIFY(rig.main.DatabaseVersionText().empty());
}

// An invalid colour is a marker here and not a colour: for the background it stands for the button
// face, for the text it turns the check off.
void WindowsTest::Colours_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QColor>("background");  // invalid: the button face of the palette
  QTest::addColumn<QColor>("text");        // invalid: not checked
  QTest::newRow("title strip") << "PTitre" << QColor(255, 255, 255) << QColor();
  QTest::newRow("bottom bar") << "PBottom" << QColor(255, 251, 240) << QColor();
  QTest::newRow("summary heading") << "Panel3" << ShadowColour() << QColor(Qt::white);
  QTest::newRow("scroll box") << "ScrollBox1" << QColor() << QColor();
  QTest::newRow("explanation") << "Memo2" << QColor() << QColor();
  QTest::newRow("window") << "Main" << QColor() << QColor();
  QTest::newRow("prompt") << "Label7" << QColor() << QColor(Qt::black);
  QTest::newRow("folder") << "LSource" << QColor() << QColor(Qt::black);
}

void WindowsTest::Colours() {
  QFETCH(QString, name);
  QFETCH(QColor, background);
  QFETCH(QColor, text);
  WindowRig rig;
  // The window is taken directly because the lookup covers its descendants and would return null
  // for it.
  QWidget* control = name == "Main" ? &rig.main : Control(rig.main, name);
  QVERIFY(control != nullptr);
  // Labels are skipped because their rows are there for the text colour. Panel3 is a label too,
  // but has a background of its own to check.
  if (qobject_cast<QLabel*>(control) == nullptr || name == "Panel3") {
    // A palette colour shows on a child widget when it fills its own background; without this
    // check the colour could be right in the palette and absent on the screen. The text editor is
    // let through without the flag.
    QVERIFY(control->autoFillBackground() || qobject_cast<QPlainTextEdit*>(control));
    const QColor expected = background.isValid() ? background : ButtonFaceColour();
    QCOMPARE(BackgroundOf(control), expected);
  }
  if (text.isValid()) QCOMPARE(control->palette().color(QPalette::WindowText), text);
}

void WindowsTest::ExplanationLines() {
  WindowRig rig;
  auto* memo = rig.main.findChild<QPlainTextEdit*>("Memo2");
  QVERIFY(memo != nullptr);
  // The lines are compared exactly, with the blank at the end of a wrapped line. The empty entry
  // is the gap between the two paragraphs, and a newline after the last line would add an eighth
  // entry and fail.
  const QStringList expected = {
      "Quelle que soit la version de Windows utilisée, plus le nombre de documents dans un dossier est ",
      "important, et plus il faut du temps pour les gérer. Ainsi, la création d'un nouveau courrier à partir de ",
      "Quorvane SQL nécessitera automatiquement de plus en plus de temps.",
      "",
      "Ce programme a pour but de créer un dossier propre à chaque patient de votre base de données, ",
      "et d'y reporter tous ses courriers. Cela devrait améliorer grandement les temps de réponses lors ",
      "de la création, visualisation et suppression des courriers.",
  };
  QCOMPARE(memo->toPlainText().split('\n'), expected);
  QCOMPARE(memo->frameShape(), QFrame::NoFrame);
}

// These are the settings before anything has been selected. The strings are UTF-8 and are
// converted so that a failure prints them legibly.
void WindowsTest::OpenDialogSettingsAtCreation() {
  WindowRig rig;
  const OpenDialogSettings& settings = rig.main.OpenDialog();
  QCOMPARE(QString::fromStdString(settings.file_name), QString("Vantrope.ver"));
  QCOMPARE(QString::fromStdString(settings.filter), QString("Base Quorvane|vantrope.ver"));
  QCOMPARE(QString::fromStdString(settings.initial_dir), QString("C:\\Quorvane\\Base"));
}

void WindowsTest::ProgressWindowAtCreation() {
  WindowRig rig;
  TProgressDlg& dlg = rig.progress;
  QCOMPARE(dlg.windowTitle(), QString("Progression..."));
  QCOMPARE(dlg.size(), QSize(368, 53));
  QVERIFY(dlg.isHidden());
  const Qt::WindowFlags flags = dlg.windowFlags();
  // This hint tells Qt to use exactly the title bar parts that are asked for, and the next check
  // makes sure that no button is among them.
  QVERIFY(flags & Qt::CustomizeWindowHint);
  QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                     Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  QCOMPARE(dlg.cursor().shape(), Qt::WaitCursor);
  auto* status = dlg.findChild<QLabel*>("PEtat");
  QVERIFY(status != nullptr);
  QCOMPARE(status->text(), QString("Préparation de la table ..."));
  QCOMPARE(status->height(), 25);
  QVERIFY(status->alignment() & Qt::AlignLeft);
  auto* gauge = dlg.findChild<Gauge*>("Gauge1");
  QVERIFY(gauge != nullptr);
  QCOMPARE(gauge->height(), 25);
  // QRect::bottom() is the last row inside the rectangle, so height - 2 leaves one free row under
  // the gauge. In a parent 50 high the rows run from 0 to 49 and the gauge ends at 48.
  QCOMPARE(gauge->geometry().bottom(), status->parentWidget()->height() - 2);
  QCOMPARE(gauge->Maximum(), 100LL);
  // The gauge starts at 70 of 100, before any run has set a position.
  QCOMPARE(gauge->Position(), 70LL);
  QVERIFY(dlg.findChild<QFrame*>("Panel1") != nullptr);
}

// This window needs none of the rig's objects and is built alone.
void WindowsTest::WaitingWindowAtCreation() {
  TWaitingForm waiting;
  QCOMPARE(waiting.size(), QSize(162, 89));
  QVERIFY(waiting.windowFlags() & Qt::FramelessWindowHint);
  QVERIFY(waiting.isHidden());
  auto* cancel = waiting.findChild<QAbstractButton*>("BtAnnuler");
  QVERIFY(cancel != nullptr);
  QCOMPARE(cancel->text(), QString("&Annuler"));
  // The button is there with its caption but cannot be pressed at creation.
  QVERIFY(!cancel->isEnabled());
  auto* heading = waiting.findChild<QLabel*>("Label1");
  QVERIFY(heading != nullptr);
  QCOMPARE(heading->text(), QString("Patientez S.V.P."));
  QVERIFY(heading->font().bold());
  QCOMPARE(heading->palette().color(QPalette::WindowText), QColor(Qt::white));
}

// Each row gives what step 1 does and then the state the window must be in once it is shown. The
// step is 1 or 2, never 0, because step 0 moves on by itself.
void WindowsTest::StartShowsTheStepReached_data() {
  QTest::addColumn<Step1>("step1");
  QTest::addColumn<int>("step");
  QTest::addColumn<bool>("selection_panel");
  QTest::addColumn<bool>("summary_panel");
  QTest::addColumn<QString>("label7");  // null: hidden
  QTest::addColumn<QString>("label8");  // null: hidden
  QTest::addColumn<bool>("executer");
  QTest::addColumn<QString>("error_box");  // null: none

  // One null string serves both the hidden labels and the absent error box.
  const QString hidden;
  QTest::newRow("no installation found") << Step1::kNothing << 1 << true << false << hidden << hidden
                                         << false << hidden;
  QTest::newRow("selection failed") << Step1::kPrompt << 1 << true << false
                                    << "Veuillez sélectionner la base de données de Quorvane SQL"
                                    << hidden << false << hidden;
  // The labels carry more than the callback passes in: it gives the folder and "4,3", and the
  // window puts its own words before them.
  QTest::newRow("selection succeeded")
      << Step1::kSuccess << 2 << false << true << "Base sélectionnée : C:\\Quorvane\\Base\\"
      << "Version : 4,3" << true << hidden;
  // The step stays at 1 because the error is thrown before the callback advances. The box shows
  // the message with a full stop added.
  QTest::newRow("error in step 1") << Step1::kThrowDatabaseError << 1 << true << false << hidden
                                   << hidden << false << "Table VERSION introuvable.";
  // An abort leaves the same window as the row above but shows no box.
  QTest::newRow("silent abort in step 1") << Step1::kThrowAbort << 1 << true << false << hidden
                                          << hidden << false << hidden;
}

void WindowsTest::StartShowsTheStepReached() {
  QFETCH(Step1, step1);
  QFETCH(int, step);
  QFETCH(bool, selection_panel);
  QFETCH(bool, summary_panel);
  QFETCH(QString, label7);
  QFETCH(QString, label8);
  QFETCH(bool, executer);
  QFETCH(QString, error_box);

  WindowRig rig;
  TMain& main = rig.main;
  int locator_runs = 0;
  // The callback takes the place of the search for an installation. It runs inside show(), so the
  // locals it captures by reference are still alive.
  main.SetLocateHostInstallation([&] {
    ++locator_runs;
    // The chain runs before the window is on the screen.
    QVERIFY(main.windowHandle() == nullptr || !main.windowHandle()->isVisible());
    // Sets a status first, so that the empty line expected at the end shows it was cleared and not
    // merely never filled.
    main.SetStatusText("Connexion à la base de données...");
    switch (step1) {
      case Step1::kNothing:
        break;
      case Step1::kPrompt:
        main.SetPromptVisible(true);
        break;
      case Step1::kSuccess:
        main.SetPromptVisible(true);
        main.SetSourceCaption("C:\\Quorvane\\Base\\");
        main.SetDatabaseVersionText("4,3");
        // The folder and the version are set before this call, which moves the wizard to step 2.
        // The status is not cleared here, so the empty line checked below has to come from the
        // window's own evaluation.
        main.Advance();
        break;
      case Step1::kThrowDatabaseError:
        throw EDatabaseError("Table VERSION introuvable");
      case Step1::kThrowAbort:
        throw EAbort();
    }
    // Not reached after a throw. In the success case it is skipped on purpose, for the window has
    // then cleared the line.
    if (step1 == Step1::kNothing || step1 == Step1::kPrompt) main.SetStatusText("");
  });
  main.show();

  // The count is already 1 when show() returns: the steps run within that call, and a single time.
  QCOMPARE(locator_runs, 1);
  QVERIFY(main.isVisible());
  QCOMPARE(main.CurrentStep(), step);
  QCOMPARE(Control(main, "PMain")->isVisible(), selection_panel);
  QCOMPARE(Control(main, "PSelect")->isVisible(), summary_panel);
  const QRect fill(0, 57, 603, 375);
  QCOMPARE(Control(main, selection_panel ? "PMain" : "PSelect")->geometry(), fill);
  // Turns a hidden label into a null string, so that one comparison covers both whether the label
  // is shown and what it says.
  const auto caption = [&](const char* name) {
    QWidget* label = Control(main, name);
    return label->isVisible() ? TextOf(label) : QString();
  };
  QCOMPARE(caption("Label7"), label7);
  QCOMPARE(caption("Label8"), label8);
  QCOMPARE(Control(main, "Image3")->isVisible(), summary_panel);
  QCOMPARE(Control(main, "BtExecuter")->isEnabled(), executer);
  QVERIFY(!Control(main, "Button1")->isVisible());
  QVERIFY(!Control(main, "Button1")->isEnabled());
  // An escaped error leaves the status line as it stood; every evaluation that ran empties it.
  const bool escaped = step1 == Step1::kThrowDatabaseError || step1 == Step1::kThrowAbort;
  if (!escaped) QCOMPARE(TextOf(Control(main, "Label3")), QString());
  QCOMPARE(main.CurrentStep() <= main.LastStep(), true);

  if (error_box.isNull()) {
    QVERIFY(rig.dialogs.shown.empty());
  } else {
    QCOMPARE(rig.dialogs.shown.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(rig.dialogs.shown[0].kind), QString("application-error"));
    QCOMPARE(QString::fromStdString(rig.dialogs.shown[0].text), error_box);
  }
}

void WindowsTest::StepZeroProcessesPendingMessagesBeforeAdvancing() {
  WindowRig rig;
  bool delivered = false;
  bool delivered_before_step1 = false;
  // A timer of 0 ms fires when events are next processed. The test starts no event loop, so the
  // flag can be set before step 1 only if step 0 handles the waiting events itself.
  QTimer::singleShot(0, &rig.main, [&] { delivered = true; });
  rig.main.SetLocateHostInstallation([&] { delivered_before_step1 = delivered; });
  rig.main.show();
  QVERIFY(delivered_before_step1);
}

void WindowsTest::StepZeroMakesTheSelectionPanelFill() {
  WindowRig rig;
  QWidget* panel = Control(rig.main, "PMain");
  // The panel, the prompt and the status are put in a wrong state first. Otherwise the checks
  // would pass on the values from creation, even if step 0 did nothing.
  panel->setGeometry(10, 10, 50, 50);
  Control(rig.main, "Label7")->show();
  rig.main.SetStatusText("Initialisation de la base de données...");
  rig.main.show();
  QCOMPARE(panel->geometry(), TMain::FillArea());
  QVERIFY(!Control(rig.main, "Label7")->isVisible());
  QCOMPARE(TextOf(Control(rig.main, "Label3")), QString());
}

// The order matters: the datasets are closed while the connection is still up, and the
// disconnection comes last.
void WindowsTest::CloseClosesDatasetsThenTerminates() {
  WindowRig rig;
  rig.content.tables["LETTERS"] = {{{"LETTERS_ID", "1"}}};
  rig.main.Db1().SetDatabaseName("QUORVANE");
  rig.main.Db1().SetConnected(true);
  rig.main.Query1().AddSql("SELECT * FROM LETTERS");
  rig.main.Query1().Open();
  // Drops the entries made by connecting and opening, so that the log holds what the close does
  // and nothing else.
  rig.content.log.clear();
  rig.main.show();
  qobject_cast<QAbstractButton*>(Control(rig.main, "BtFermer"))->click();
  // Compared as a whole list, so a step that is missing, repeated or out of order fails.
  const std::vector<std::string> expected = {"TSource close", "Query close", "Db1 disconnect"};
  QCOMPARE(rig.content.log, expected);
  QVERIFY(!rig.main.Db1().Connected());
  QVERIFY(!rig.main.Query1().Active());
  QVERIFY(rig.shell.TerminateRequested());
  QVERIFY(rig.dialogs.shown.empty());
}

// Closing must work when nothing was opened: the source is closed all the same, no query or
// connection appears in the log, and no error box is shown.
void WindowsTest::CloseBeforeAnyConnection() {
  WindowRig rig;
  rig.main.show();
  qobject_cast<QAbstractButton*>(Control(rig.main, "BtFermer"))->click();
  QVERIFY(rig.shell.TerminateRequested());
  QVERIFY(rig.dialogs.shown.empty());
  const std::vector<std::string> expected = {"TSource close"};
  QCOMPARE(rig.content.log, expected);
}

void WindowsTest::TitleBarCloseTerminates() {
  WindowRig rig;
  rig.main.show();
  QVERIFY(!rig.shell.TerminateRequested());
  // Calls the window's close, as the title bar does, and not the button's handler. The program
  // ends both ways, but the empty log shows that this way closes no dataset itself.
  rig.main.close();
  QVERIFY(rig.shell.TerminateRequested());
  QVERIFY(rig.content.log.empty());  // no dataset closed through "&Fermer"
}

// During a run (the window disabled) a close from the title bar is ignored: the window stays and
// the program goes on; once the run has ended the same close ends the program.
void WindowsTest::TitleBarCloseWaitsForTheRun() {
  WindowRig rig;
  rig.main.show();
  rig.main.SetEnabled(false);
  // close() returns false when the window refuses the close event, so this tells a refusal apart
  // from a window that merely stays on the screen.
  QVERIFY(!rig.main.close());
  QVERIFY(rig.main.isVisible());
  QVERIFY(!rig.shell.TerminateRequested());
  // Enabling the window is all that changes between the two closes, so its state is what decides.
  rig.main.SetEnabled(true);
  QVERIFY(rig.main.close());
  QVERIFY(rig.shell.TerminateRequested());
}

void WindowsTest::ExecuterHandsTheRunItsComponents() {
  WindowRig rig;
  TMain& main = rig.main;
  // Tested for null alone and never followed after the run: the components belong to the caller
  // and may be gone when the callback returns. The addresses needed later are taken inside the
  // callback.
  const RunComponents* seen = nullptr;
  RunMainWindow* seen_main = nullptr;
  RunProgressWindow* seen_progress = nullptr;
  Dialogs* seen_dialogs = nullptr;
  FileSystem* seen_files = nullptr;
  db::Query* seen_query = nullptr;
  main.SetReclassificationRun([&](const RunComponents& c) {
    seen = &c;
    seen_main = &c.main;
    seen_progress = &c.progress;
    seen_dialogs = &c.dialogs;
    seen_files = &c.files;
    seen_query = &c.query;
  });
  // Goes straight to step 2 without a folder, because the button is disabled before that step and
  // click() does nothing on a disabled button.
  main.SetLocateHostInstallation([&] { main.Advance(); });
  main.show();
  QCOMPARE(main.CurrentStep(), 2);
  qobject_cast<QAbstractButton*>(Control(main, "BtExecuter"))->click();
  QVERIFY(seen != nullptr);
  // QCOMPARE needs the same type on both sides. The cast to the interface also gives the address
  // of that base part, which can differ from the address of the whole object.
  QCOMPARE(seen_main, static_cast<RunMainWindow*>(&main.Logic()));
  QCOMPARE(seen_progress, static_cast<RunProgressWindow*>(&rig.progress));
  QCOMPARE(seen_dialogs, static_cast<Dialogs*>(&rig.dialogs));
  QCOMPARE(seen_files, static_cast<FileSystem*>(&rig.files));
  QCOMPARE(seen_query, &main.Query1());
}

// The three rows cover the ways an error can leave the run: a message that gets its full stop, an
// abort that stays silent, and a message that must not get a second stop.
void WindowsTest::ExecuterErrorsReachTheDefaultBox_data() {
  QTest::addColumn<int>("error");  // 0 database error, 1 abort, 2 a failure already ending in "."
  QTest::addColumn<QString>("shown");  // null: nothing
  QTest::newRow("database error") << 0 << "Table LETTERS introuvable.";
  QTest::newRow("silent abort") << 1 << QString();
  QTest::newRow("ends in a full stop") << 2 << "Disque plein.";
}

void WindowsTest::ExecuterErrorsReachTheDefaultBox() {
  QFETCH(int, error);
  QFETCH(QString, shown);
  WindowRig rig;
  TMain& main = rig.main;
  main.SetReclassificationRun([&](const RunComponents&) {
    if (error == 0) throw EDatabaseError("Table LETTERS introuvable");
    if (error == 1) throw EAbort();
    // Reached for error 2, since the two conditions above throw for 0 and 1.
    throw Failure("Disque plein.");
  });
  main.SetLocateHostInstallation([&] { main.Advance(); });
  main.show();
  qobject_cast<QAbstractButton*>(Control(main, "BtExecuter"))->click();
  if (shown.isNull()) {
    QVERIFY(rig.dialogs.shown.empty());
  } else {
    // Exactly one box: an error that passed through two handlers and was shown by both would fail
    // here.
    QCOMPARE(rig.dialogs.shown.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(rig.dialogs.shown[0].kind), QString("application-error"));
    QCOMPARE(QString::fromStdString(rig.dialogs.shown[0].text), shown);
  }
  // The program goes on: the window still answers.
  QVERIFY(!rig.shell.TerminateRequested());
  qobject_cast<QAbstractButton*>(Control(main, "BtFermer"))->click();
  QVERIFY(rig.shell.TerminateRequested());
}

void WindowsTest::BrowseButtonRunsTheSelection() {
  WindowRig rig;
  TMain& main = rig.main;
  int selections = 0;
  // Captured by reference, so setting it later makes the same callback throw on the second
  // selection.
  bool fail = false;
  main.SetSelectDatabaseFolder([&] {
    ++selections;
    if (fail) throw EDatabaseError("Erreur de lecture:");
    // The accented folder checks that the UTF-8 text comes through to the label unharmed.
    main.SetSourceCaption("D:\\Base Été\\");
    main.Advance();
  });
  // A search that finds nothing leaves the wizard at step 1, where the browse button is in view.
  main.SetLocateHostInstallation([] {});
  main.show();
  auto* browse = qobject_cast<QAbstractButton*>(Control(main, "SbRechercherSource"));
  browse->click();
  QCOMPARE(selections, 1);
  QCOMPARE(main.CurrentStep(), 2);
  QCOMPARE(TextOf(Control(main, "Label7")), QString("Base sélectionnée : D:\\Base Été\\"));
  QVERIFY(!browse->isVisible());  // at step 2 the folder can no longer be changed
  QVERIFY(rig.dialogs.shown.empty());
  // An error that escapes the selection reaches the default box through the handler's guard.
  fail = true;
  // The handler is called directly here, so the test supplies the guard that catches what it
  // throws. Without it the exception would leave the test function.
  rig.shell.Guard([&] { main.SbRechercherSourceClick(); });
  QCOMPARE(selections, 2);
  QCOMPARE(rig.dialogs.shown.size(), std::size_t{1});
  // A colon sorts after the full stop, so one is added even here and the text ends in ":.".
  QCOMPARE(rig.dialogs.shown.back().text, std::string("Erreur de lecture:."));
}

void WindowsTest::RunWindowOperations() {
  WindowRig rig;
  TMain& main = rig.main;
  main.show();
  // The run sees the main window through this interface. The calls go through it, and the effects
  // are then checked on the real widgets.
  RunMainWindow& run = main.Logic();
  run.SetEnabled(false);
  QVERIFY(!main.isEnabled());
  run.SetBusyCursor(true);
  QCOMPARE(main.cursor().shape(), Qt::WaitCursor);
  run.SetBusyCursor(false);
  QCOMPARE(main.cursor().shape(), Qt::ArrowCursor);
  run.SetEnabled(true);
  QVERIFY(main.isEnabled());

  auto* animation = main.findChild<FileCopyAnimation*>("Animate1");
  run.StartAnimation();
  QVERIFY(animation->isVisible());
  QVERIFY(animation->Playing());
  // As many advances as there are frames lead back to frame 0. One more must give 1, which shows
  // that the animation goes on after the wrap instead of stopping there.
  for (int i = 0; i < FileCopyAnimation::kFrameCount; ++i) animation->Advance();
  QCOMPARE(animation->CurrentFrame(), 0);  // frames 1 to 31, then again from the first
  animation->Advance();
  QCOMPARE(animation->CurrentFrame(), 1);
  run.StopAnimation();
  QVERIFY(!animation->isVisible());
  QVERIFY(!animation->Playing());

  run.SetSourceCaption("C:\\Données\\Base");
  QCOMPARE(run.SourceCaption(), std::string("C:\\Données\\Base"));
  QCOMPARE(TextOf(Control(main, "LSource")), QString("C:\\Données\\Base"));
  // A caption is never read as markup.
  run.SetSourceCaption("C:\\<b>x</b>\\");
  QCOMPARE(qobject_cast<QLabel*>(Control(main, "LSource"))->textFormat(), Qt::PlainText);

  // The programmatic click runs the close even while the window is disabled.
  run.SetEnabled(false);
  // QAbstractButton::click() does nothing on a disabled button, and disabling a window disables
  // its children. ClickClose() therefore has to reach the close some other way.
  run.ClickClose();
  QVERIFY(rig.shell.TerminateRequested());
}

void WindowsTest::ProgressWindowOperations() {
  WindowRig rig;
  RunProgressWindow& progress = rig.progress;
  std::vector<std::string> observed;
  // The observer receives each status as it is set, and the comparison below shows that one call
  // brings one notice.
  rig.progress.SetStatusObserver([&](const std::string& text) { observed.push_back(text); });
  progress.SetStatus("Gestion du courrier n°1234 (5/800)");
  QCOMPARE(rig.progress.findChild<QLabel*>("PEtat")->text(),
           QString("Gestion du courrier n°1234 (5/800)"));
  QCOMPARE(observed, std::vector<std::string>{"Gestion du courrier n°1234 (5/800)"});
  progress.Show();
  QVERIFY(rig.progress.isVisible());
  // The window must not be modal, or it would block the other windows while it is shown.
  QVERIFY(!rig.progress.isModal());
  auto* gauge = rig.progress.findChild<Gauge*>("Gauge1");
  progress.SetBarVisible(false);
  QVERIFY(!gauge->isVisible());
  progress.SetBarVisible(true);
  QVERIFY(gauge->isVisible());
  progress.SetMaximum(800);
  progress.SetPosition(5);
  QCOMPARE(gauge->Position(), 5LL);
  // The position always stays within the maximum: lowering the maximum from 800 to 3 pulls the
  // position from 5 down to 3, and asking for 9 afterwards still gives 3.
  progress.SetMaximum(3);
  QCOMPARE(gauge->Position(), 3LL);
  progress.SetPosition(9);
  QCOMPARE(gauge->Position(), 3LL);
  // The refusal concerns close() alone; the run takes the window away with Hide(), which must
  // still work.
  QVERIFY(!rig.progress.close());  // the user cannot close it
  QVERIFY(rig.progress.isVisible());
  progress.Hide();
  QVERIFY(!rig.progress.isVisible());
}

// The rule looks at the last byte alone: a full stop is added when that byte sorts after "."
// (0x2E). So "/" (0x2F) and "0" (0x30) get one, while ")" (0x29), "-" (0x2D) and a blank (0x20) do
// not.
void WindowsTest::DefaultErrorText_data() {
  QTest::addColumn<QByteArray>("message");
  QTest::addColumn<QByteArray>("shown");
  QTest::newRow("letter") << QByteArray("Table introuvable") << QByteArray("Table introuvable.");
  QTest::newRow("full stop") << QByteArray("Fin.") << QByteArray("Fin.");
  QTest::newRow("exclamation sorts before") << QByteArray("Erreur !") << QByteArray("Erreur !");
  QTest::newRow("parenthesis sorts before") << QByteArray("code (12)") << QByteArray("code (12)");
  QTest::newRow("hyphen sorts before") << QByteArray("a -") << QByteArray("a -");
  QTest::newRow("blank sorts before") << QByteArray("a ") << QByteArray("a ");
  QTest::newRow("carriage return") << QByteArray("ligne\r") << QByteArray("ligne\r");
  QTest::newRow("slash sorts after") << QByteArray("C:/") << QByteArray("C:/.");
  QTest::newRow("colon sorts after") << QByteArray("Erreur :") << QByteArray("Erreur :.");
  QTest::newRow("digit") << QByteArray("code 0") << QByteArray("code 0.");
  // In UTF-8 the last byte of "é" is 0xA9. It has to be compared as unsigned: as a signed char it
  // would be negative, sort before the full stop and get none.
  QTest::newRow("accented last letter") << QByteArray("Accès refusé") << QByteArray("Accès refusé.");
  // An empty message has no last byte to look at and stays empty.
  QTest::newRow("empty") << QByteArray("") << QByteArray("");
}

void WindowsTest::DefaultErrorText() {
  QFETCH(QByteArray, message);
  QFETCH(QByteArray, shown);
  // The qualified name is needed because inside this class the plain name finds the test slot
  // itself.
  QCOMPARE(QByteArray::fromStdString(classement::DefaultErrorText(message.toStdString())), shown);
}

// The whole wizard without a mouse: Tab reaches the browse button (named for the blind), Enter
// presses it; at the summary the focus is on "Exécuter" and shown; Tab goes through the static
// explanation without typing into it, and Enter on "Exécuter" runs to the final box.
void WindowsTest::KeyboardOnlyFromStartToTheFinalBox() {
  WindowRig rig;
  TMain& main = rig.main;
  // Shows the prompt but does not advance, so the wizard waits at step 1 for the user to choose a
  // folder.
  main.SetLocateHostInstallation([&] { main.SetPromptVisible(true); });
  main.SetSelectDatabaseFolder([&] {
    main.SetSourceCaption("C:\\Base\\");
    main.SetDatabaseVersionText("4,3");
    main.Advance();
  });
  bool ran = false;
  main.SetReclassificationRun([&](const RunComponents& c) {
    ran = true;
    c.dialogs.ShowMessage(MessageKind::kInformation, "Traitement terminé");
  });
  main.show();
  main.activateWindow();
  // Keyboard focus exists only in an active window, and activation is up to the window system, so
  // the test waits for it before sending a key.
  QVERIFY(QTest::qWaitForWindowActive(&main));
  QCOMPARE(main.CurrentStep(), 1);

  // Sends the key to whatever has the focus at that moment, as a real keyboard does. The check
  // returns from this lambda alone, so a missing focus is recorded but does not stop the test at
  // once.
  const auto press = [](int key) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    QTest::keyClick(focus, static_cast<Qt::Key>(key));
  };
  auto* browse = qobject_cast<QAbstractButton*>(Control(main, "SbRechercherSource"));
  // Ten presses are the limit, so that a button out of Tab's reach fails the comparison below
  // instead of looping forever.
  for (int tabs = 0; tabs < 10 && QApplication::focusWidget() != browse; ++tabs) press(Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(browse));
  QCOMPARE(browse->toolTip(), QString("Rechercher la base"));
  // The button has no caption, so a screen reader depends on this name.
  QCOMPARE(browse->accessibleName(), QString("Rechercher la base"));
  press(Qt::Key_Return);
  QCOMPARE(main.CurrentStep(), 2);

  auto* executer = Control(main, "BtExecuter");
  // The browse button that had the focus is hidden at step 2. The focus must have been moved to
  // the run button without a further key.
  QCOMPARE(QApplication::focusWidget(), executer);
  QVERIFY(main.testAttribute(Qt::WA_KeyboardFocusChange));  // the focus mark is drawn

  auto* memo = qobject_cast<QPlainTextEdit*>(Control(main, "Memo2"));
  // Kept from before the keys are sent, to be compared once the round is over.
  const QString explanation = memo->toPlainText();
  QList<QWidget*> visited;
  bool typed_into_memo = false;
  for (int tabs = 0; tabs < 12; ++tabs) {
    press(Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    visited << focus;
    if (focus == memo) {
      // A letter and then Delete try both ways of changing the text, adding and removing. The flag
      // proves that they were really sent to the explanation.
      QTest::keyClicks(memo, "x");
      press(Qt::Key_Delete);
      typed_into_memo = true;
    }
    // Ends the round when the focus is back where it began. If it never comes back, the twelve
    // presses run out and the check on the last control visited fails.
    if (focus == executer) break;
  }
  QVERIFY2(visited.contains(memo), "Tab never reaches the explanation");
  QVERIFY(typed_into_memo);
  QCOMPARE(visited.back(), executer);  // Tab left the explanation and came round
  QCOMPARE(memo->toPlainText(), explanation);

  // Checked before Enter, so that neither Tab nor the typed keys can have started the run
  // unnoticed.
  QVERIFY(!ran);
  press(Qt::Key_Return);
  QVERIFY(ran);
  QCOMPARE(rig.dialogs.shown.size(), std::size_t{1});
  QCOMPARE(rig.dialogs.shown.back().text, std::string("Traitement terminé"));
}

// A database folder too long for the header: cut in the middle with an ellipsis, the drive and the
// last folder in sight, the whole path as a tooltip; the caption itself stays whole. A short one
// is shown whole, without a tooltip.
void WindowsTest::LongFolderIsElidedInTheMiddle() {
  WindowRig rig;
  TMain& main = rig.main;
  QString folder = "C:\\";
  // Twelve folders make a path of 317 characters, far more than a window 603 pixels wide can show
  // in one line.
  for (int i = 0; i < 12; ++i) folder += QString("Dossier partagé numéro %1\\").arg(i);
  folder += "Base Finale\\";
  main.SetLocateHostInstallation([&] {
    main.SetSourceCaption(folder.toStdString());
    main.SetDatabaseVersionText("4,3");
    main.Advance();
  });
  main.show();
  QCOMPARE(main.CurrentStep(), 2);
  auto* header = qobject_cast<ElidedLabel*>(Control(main, "Label7"));
  QVERIFY(header != nullptr);
  QCOMPARE(header->text(), QString::fromUtf8("Base sélectionnée : ") + folder);  // whole, for readers
  // The label's right edge is converted to window coordinates, because its own are relative to the
  // title strip. A label that grew with its text would run past the window here.
  QVERIFY(header->mapTo(&main, QPoint(header->width(), 0)).x() <= main.width());
  const QString shown = header->ShownText();
  // U+2026 is the single ellipsis character; three separate dots would not match.
  QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
  QVERIFY2(shown.startsWith(QString::fromUtf8("Base sélectionnée : C:\\Dossier")), qPrintable(shown));
  QVERIFY2(shown.endsWith("Base Finale\\"), qPrintable(shown));
  // The tooltip holds the folder alone, without the words that stand before it in the header.
  QCOMPARE(header->toolTip(), folder);
  auto* source = qobject_cast<ElidedLabel*>(Control(main, "LSource"));
  QVERIFY(source != nullptr);
  QCOMPARE(source->toolTip(), folder);
  QVERIFY2(source->ShownText().contains(QChar(0x2026)), qPrintable(source->ShownText()));

  // A second rig gives a window that has not been through its steps yet, so nothing of the long
  // folder is left in it.
  WindowRig short_rig;
  short_rig.main.SetLocateHostInstallation([&] {
    short_rig.main.SetSourceCaption("C:\\Base\\");
    short_rig.main.Advance();
  });
  short_rig.main.show();
  auto* short_header = qobject_cast<ElidedLabel*>(Control(short_rig.main, "Label7"));
  QCOMPARE(short_header->ShownText(), QString::fromUtf8("Base sélectionnée : C:\\Base\\"));
  // Nothing is cut, so there is nothing for a tooltip to add, and it must be empty.
  QCOMPARE(short_header->toolTip(), QString());
}

void WindowsTest::WholeFrameStaysOnTheScreen_data() {
  QTest::addColumn<QRect>("available");
  QTest::addColumn<QSize>("frame");
  QTest::addColumn<QPoint>("top_left");
  // Half of the free space goes on each side: (1040 - 526) / 2 is 257 from the top. The width
  // leaves 1311, whose half of 655.5 is rounded up to 656.
  QTest::newRow("fits, centred") << QRect(0, 0, 1920, 1040) << QSize(609, 526) << QPoint(656, 257);
  // The area's own origin is added, 1920 + (1280 - 600) / 2 = 2260; without it the window would
  // land on the first screen.
  QTest::newRow("a second screen") << QRect(1920, 0, 1280, 1024) << QSize(600, 500) << QPoint(2260, 262);
  QTest::newRow("just fits") << QRect(0, 0, 1280, 526) << QSize(609, 526) << QPoint(336, 0);
  // Centring would put the top at (492 - 526) / 2 = -17. It is held at 0, so that the part that
  // does not fit is lost at the bottom.
  QTest::newRow("200 %, 1024 lines: taller than the area, title bar kept")
      << QRect(0, 0, 1280, 492) << QSize(609, 526) << QPoint(336, 0);
  // Too large both ways, so the frame starts at the area's own corner, which is not 0, 0 here.
  QTest::newRow("wider and taller") << QRect(100, 50, 400, 300) << QSize(609, 526) << QPoint(100, 50);
}

// The whole frame, not the client area, is centred, and kept inside the screen's area.
void WindowsTest::WholeFrameStaysOnTheScreen() {
  QFETCH(QRect, available);
  QFETCH(QSize, frame);
  QFETCH(QPoint, top_left);
  const QPoint got = CentredFrameTopLeft(available, frame);
  QCOMPARE(got, top_left);
  const QRect placed(got, frame);
  // A frame larger than the area cannot lie inside it, so this check is left to the rows where
  // both sizes fit.
  if (frame.width() <= available.width() && frame.height() <= available.height()) {
    QVERIFY(available.contains(placed));
  }
}

// Supplies main() with the QApplication that widgets need. The generated file included after it
// holds the meta-object code for the class, which is required because Q_OBJECT is used in a source
// file and not in a header.
QTEST_MAIN(WindowsTest)
#include "WindowsTest.moc"
