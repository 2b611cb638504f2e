#include "app/FMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTextEdit>
#include <QToolButton>
#include <initializer_list>
#include <stdexcept>

#include "app/AppTexts.h"
#include "app/Artwork.h"
#include "app/ElidedLabel.h"
#include "app/FileCopyAnimation.h"
#include "app/Look.h"
#include "platform/Errors.h"

namespace classement {
namespace {

// The explanation of the summary panel, line by line; the trailing blanks belong to the lines.
constexpr const char* kExplanation =
    "Quelle que soit la version de Windows utilisée, plus le nombre de documents dans un dossier "
    "est \n"
    "important, et plus il faut du temps pour les gérer. Ainsi, la création d'un nouveau courrier "
    "à partir de \n"
    "Quorvane SQL nécessitera automatiquement de plus en plus de temps.\n"
    "\n"
    "Ce programme a pour but de créer un dossier propre à chaque patient de votre base de données, "
    "\n"
    "et d'y reporter tous ses courriers. Cela devrait améliorer grandement les temps de réponses "
    "lors \n"
    "de la création, visualisation et suppression des courriers.";

QString Q(const std::string& text) { return QString::fromStdString(text); }

QFrame* NewPanel(QWidget* parent, const char* name, QFrame::Shadow bevel, int bevel_width) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setFrameStyle(QFrame::Panel | bevel);
  panel->setLineWidth(bevel_width);
  return panel;
}

// A label that fits its text, as the window's auto-sized labels do.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int point_size,
                 bool bold = false) {
  auto* label = new ElidedLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setFont(WindowFont(point_size, bold));
  SetTextColour(*label, Qt::black);
  label->setText(text);
  label->adjustSize();
  return label;
}

QLabel* NewPicture(QWidget* parent, const char* name, const QRect& place) {
  auto* picture = new QLabel(parent);
  picture->setObjectName(name);
  picture->setGeometry(place);
  picture->setAlignment(Qt::AlignCenter);
  picture->setPixmap(FolderPicture());
  return picture;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption, const QRect& place) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  button->setGeometry(place);
  button->setFont(WindowFont(10));
  return button;
}

// Enter presses the focused button, as on Windows (Qt presses a focused button only on Space
// outside dialogs).
class EnterPressesButton : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || button == nullptr || !button->isEnabled()) {
      return false;
    }
    button->click();
    return true;
  }
};

}  // namespace

TMain::TMain(const Services& services, ApplicationShell& shell)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      services_(services),
      shell_(shell),
      db1_(services.engine.NewDatabase()),
      query1_(services.engine.NewQuery()),
      tsource_(services.engine.NewTable()),
      open_dialog1_{app_texts::kOpenDialogFileName, app_texts::kOpenDialogFilter,
                    app_texts::kOpenDialogInitialDir} {
  setObjectName("Main");
  setWindowTitle(QString::fromUtf8(app_texts::kMainCaption));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(WindowFont(8));
  SetBackground(*this, ButtonFaceColour());
  CreateControls();
  CentreOnScreen(*this);
  FormCreate();
}

TMain::~TMain() = default;

QRect TMain::FillArea() {
  return QRect(0, kTitleHeight, kClientWidth, kClientHeight - kTitleHeight - kBottomHeight);
}

void TMain::CreateControls() {
  CreateTitleStrip();
  CreateBottomBar();
  CreateSelectionPanel();
  CreateSummaryPanel();

  // Memo1 and RichEdit1 are part of the window but never shown.
  memo1_ = new QPlainTextEdit(this);
  memo1_->setObjectName("Memo1");
  memo1_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo1_->setGeometry(FillArea());
  memo1_->hide();
  rich_edit1_ = new QTextEdit(this);
  rich_edit1_->setObjectName("RichEdit1");
  rich_edit1_->hide();

  // The keyboard as on Windows: static texts are read only and Tab moves on from them; Enter
  // presses the focused button.
  for (QPlainTextEdit* text : {memo1_, memo2_}) {
    text->setReadOnly(true);
    text->setTabChangesFocus(true);
  }
  rich_edit1_->setReadOnly(true);
  rich_edit1_->setTabChangesFocus(true);
  auto* enter = new EnterPressesButton(this);
  for (QAbstractButton* button :
       std::initializer_list<QAbstractButton*>{button1_, bt_executer_, bt_fermer_, sb_rechercher_source_}) {
    button->installEventFilter(enter);
  }
}

void TMain::CreateTitleStrip() {
  p_titre_ = new QFrame(this);
  p_titre_->setObjectName("PTitre");
  p_titre_->setGeometry(0, 0, kClientWidth, kTitleHeight);
  SetBackground(*p_titre_, kTitleStripColour);
  image3_ = NewPicture(p_titre_, "Image3", QRect(0, 0, 41, 41));
  image3_->hide();
  label7_ = NewLabel(p_titre_, "Label7",
                     QString::fromUtf8("Veuillez sélectionner la base de données de Quorvane SQL"), 12);
  label7_->move(40, 10);
  label7_->hide();
  label8_ = NewLabel(p_titre_, "Label8", QString::fromUtf8("Version :"), 10);
  label8_->move(40, 34);
  label8_->hide();
}

void TMain::CreateBottomBar() {
  p_bottom_ = new QFrame(this);
  p_bottom_->setObjectName("PBottom");
  p_bottom_->setGeometry(0, kClientHeight - kBottomHeight, kClientWidth, kBottomHeight);
  SetBackground(*p_bottom_, kBottomStripColour);
  animate1_ = new FileCopyAnimation(p_bottom_);
  animate1_->setObjectName("Animate1");
  animate1_->setGeometry(8, 0, 272, 60);
  animate1_->hide();
  button1_ = NewButton(p_bottom_, "Button1", "&Suivant >", QRect(288, 15, 97, 33));
  button1_->hide();
  button1_->setEnabled(false);
  bt_executer_ = NewButton(p_bottom_, "BtExecuter", "&Exécuter", QRect(392, 15, 97, 33));
  bt_executer_->setEnabled(false);
  bt_fermer_ = NewButton(p_bottom_, "BtFermer", "&Fermer", QRect(496, 15, 97, 33));
  connect(button1_, &QPushButton::clicked, this, [this] { shell_.Guard([this] { Button1Click(); }); });
  connect(bt_executer_, &QPushButton::clicked, this,
          [this] { shell_.Guard([this] { BtExecuterClick(); }); });
  connect(bt_fermer_, &QPushButton::clicked, this, [this] { shell_.Guard([this] { BtFermerClick(); }); });
}

void TMain::CreateSelectionPanel() {
  p_main_ = NewPanel(this, "PMain", QFrame::Raised, 1);
  p_main_->setGeometry(FillArea());
  panel1_ = NewPanel(p_main_, "Panel1", QFrame::Sunken, 2);
  panel1_->setGeometry(48, 32, 449, 41);
  image1_ = NewPicture(panel1_, "Image1", QRect(0, 0, 41, 41));
  l_source_ = NewLabel(panel1_, "LSource", QString::fromUtf8(app_texts::kNoFolderSelected), 12);
  l_source_->move(40, 13);
  sb_rechercher_source_ = new QToolButton(p_main_);
  sb_rechercher_source_->setObjectName("SbRechercherSource");
  sb_rechercher_source_->setGeometry(495, 32, 57, 41);
  sb_rechercher_source_->setAutoRaise(true);
  sb_rechercher_source_->setIcon(QIcon(FolderSearchPicture()));
  sb_rechercher_source_->setIconSize(QSize(48, 32));
  sb_rechercher_source_->setToolTip(QString::fromUtf8("Rechercher la base"));
  sb_rechercher_source_->setAccessibleName(QString::fromUtf8("Rechercher la base"));
  sb_rechercher_source_->setFocusPolicy(Qt::StrongFocus);
  connect(sb_rechercher_source_, &QToolButton::clicked, this,
          [this] { shell_.Guard([this] { SbRechercherSourceClick(); }); });
  label3_ = new QLabel(p_main_);
  label3_->setObjectName("Label3");
  label3_->setTextFormat(Qt::PlainText);
  label3_->setFont(WindowFont(12));
  label3_->setGeometry(48, 88, 489, 20);
}

void TMain::CreateSummaryPanel() {
  p_select_ = NewPanel(this, "PSelect", QFrame::Raised, 1);
  p_select_->setGeometry(FillArea());
  const int inner_width = p_select_->width() - 2;
  panel3_ = new QLabel(p_select_);
  panel3_->setObjectName("Panel3");
  panel3_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel3_->setLineWidth(2);
  panel3_->setGeometry(1, 1, inner_width, 41);
  panel3_->setTextFormat(Qt::PlainText);
  panel3_->setAlignment(Qt::AlignCenter);
  panel3_->setFont(WindowFont(12, true));
  panel3_->setText(QString::fromUtf8("Modification du classement des courriers des patients"));
  SetBackground(*panel3_, ShadowColour());
  SetTextColour(*panel3_, Qt::white);

  scroll_box1_ = new QScrollArea(p_select_);
  scroll_box1_->setObjectName("ScrollBox1");
  scroll_box1_->setFrameShape(QFrame::NoFrame);
  scroll_box1_->setGeometry(1, 42, inner_width, p_select_->height() - 43);
  scroll_box1_->setFont(WindowFont(10));
  SetBackground(*scroll_box1_, ButtonFaceColour());
  auto* content = new QWidget;
  content->setObjectName("ScrollBox1Content");
  SetBackground(*content, ButtonFaceColour());
  memo2_ = new QPlainTextEdit(content);
  memo2_->setObjectName("Memo2");
  memo2_->setFrameShape(QFrame::NoFrame);
  memo2_->setGeometry(5, 8, 585, 153);
  memo2_->setFont(WindowFont(10));
  memo2_->setPlainText(QString::fromUtf8(kExplanation));
  SetBackground(*memo2_, ButtonFaceColour());
  SetBackground(*memo2_->viewport(), ButtonFaceColour());
  label1_ = NewLabel(content, "Label1",
                     QString::fromUtf8("Cliquez sur Exécuter pour démarrer le traitement"), 10, true);
  label1_->move(8, 296);
  content->setMinimumSize(QSize(memo2_->geometry().right() + 1, label1_->geometry().bottom() + 1));
  scroll_box1_->setWidgetResizable(true);
  scroll_box1_->setWidget(content);
  p_select_->hide();
}

void TMain::FormCreate() {
  label3_->clear();
  current_step_ = 0;
  last_step_ = 2;
}

void TMain::FormShow() {
  label3_->clear();
  p_main_->setVisible(current_step_ < last_step_);
  p_select_->hide();
  if (current_step_ == 0) {
    p_main_->setGeometry(FillArea());
    p_main_->show();
    label7_->hide();
    label8_->hide();
    image3_->hide();
    ProcessMessages();
    Button1Click();
    return;
  }
  if (current_step_ == 1) {
    if (locate_host_installation_) locate_host_installation_();
    return;
  }
  if (current_step_ == 2) {
    p_select_->setGeometry(FillArea());
    p_select_->show();
    label7_->setText(QString::fromUtf8("Base sélectionnée : ") + l_source_->text());
    static_cast<ElidedLabel*>(label7_)->FitTo(kClientWidth - 8, l_source_->text());
    label8_->setText(QString::fromUtf8("Version : ") + Q(database_version_text_));
    label8_->adjustSize();
    label7_->show();
    label8_->show();
    image3_->show();
  }
  button1_->setEnabled(current_step_ != last_step_);
  bt_executer_->setEnabled(current_step_ == last_step_);
  // At the summary the focus is on "Exécuter", marked as after a Tab so that it shows: one key
  // press starts the run, and the user sees which.
  if (current_step_ == last_step_) bt_executer_->setFocus(Qt::TabFocusReason);
}

void TMain::Button1Click() {
  ++current_step_;
  FormShow();
}

// A run cut short by a lost link leaves Db1 bound to a connection that can never work again: the
// next click connects it afresh (a failed connect shows the engine's message and the button stays
// offered), and the run then finds the letters already placed where the first run left them.
void TMain::BtExecuterClick() {
  if (!run_reclassification_ || progress_ == nullptr) {
    throw std::logic_error("Le traitement des courriers n'est pas relié à la fenêtre");
  }
  if (reconnect_before_run_) {
    query1_->Close();
    db1_->SetConnected(false);
    db1_->SetConnected(true);
    reconnect_before_run_ = false;
  }
  run_cut_short_ = false;
  try {
    run_reclassification_(
        RunComponents{*this, *progress_, services_.dialogs, services_.files, *query1_});
  } catch (const std::exception& e) {
    run_cut_short_ = true;
    if (!db1_->LinkLost()) throw;
    reconnect_before_run_ = true;
    throw EDatabaseError(std::string(e.what()) + "\r" + app_texts::kLinkLostAdvice);
  } catch (...) {
    run_cut_short_ = true;
    throw;
  }
}

void TMain::BtFermerClick() {
  tsource_->Close();
  query1_->Close();
  db1_->SetConnected(false);
  shell_.RequestTerminate();
}

void TMain::SbRechercherSourceClick() {
  if (select_database_folder_) select_database_folder_();
}

void TMain::SetEnabled(bool enabled) { setEnabled(enabled); }

void TMain::SetBusyCursor(bool busy) {
  if (busy) {
    setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
  }
}

std::string TMain::SourceCaption() const { return l_source_->text().toStdString(); }

void TMain::SetSourceCaption(const std::string& caption) {
  l_source_->setText(Q(caption));
  static_cast<ElidedLabel*>(l_source_)->FitTo(panel1_->width() - 4, Q(caption));
}

void TMain::StartAnimation() {
  animate1_->Start();
  animate1_->show();
}

void TMain::StopAnimation() {
  animate1_->Stop();
  animate1_->hide();
}

// A programmatic click runs the handler whatever the window's enabled state: the run may click
// "&Fermer" while the window is still disabled, and a real click would then be swallowed.
void TMain::ClickClose() { BtFermerClick(); }

// The run calls this once per letter, tens of thousands of times a second; repainting the progress
// text each time took a third of the run. Pending events are processed at most once per screen
// frame: a call within a frame of the last one returns at once, and what it would have shown
// reaches the screen with the next call or when control returns to the event loop.
void TMain::ProcessMessages() {
  constexpr qint64 kFrameMs = 16;
  if (messages_processed_.isValid() && messages_processed_.elapsed() < kFrameMs) return;
  QCoreApplication::processEvents();
  messages_processed_.start();
}

void TMain::SetStatusText(const std::string& text) { label3_->setText(Q(text)); }

void TMain::SetPromptVisible(bool visible) { label7_->setVisible(visible); }

void TMain::SetDatabaseVersionText(const std::string& text) { database_version_text_ = text; }

void TMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the show that the program asks for runs the step evaluation; a window restored by the
  // window system is not a new show.
  if (!event->spontaneous()) shell_.Guard([this] { FormShow(); });
}

void TMain::closeEvent(QCloseEvent* event) {
  // While a run works the window is disabled, and a close from the title bar is ignored until the
  // run ends: the window stays in sight, and no letter is left half moved by a program ending
  // under the run.
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  // Otherwise closing the main window from its title bar ends the program, as "&Fermer" does, but
  // without closing the datasets first: they are closed when the window is destroyed.
  event->accept();
  shell_.RequestTerminate();
}

}  // namespace classement
