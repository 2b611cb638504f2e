/*
 * Builds the main window's widgets once, at fixed places, and then brings them to whatever state
 * the wizard holds. A click goes from Qt's signal through the shell's guard to a wizard handler;
 * the wizard changes its WizardControls and calls back Draw, which compares them with the last
 * ones drawn. The window owns the wizard and is also its view, so the controls have to exist
 * before the first Draw. Show and close events are passed to the wizard too, which decides whether
 * the window may close.
 */
#include "app/qt/FMain.h"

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

#include "app/AppTexts.h"
#include "app/qt/Artwork.h"
#include "app/qt/ElidedLabel.h"
#include "app/qt/FileCopyAnimation.h"
#include "app/qt/Look.h"

namespace classement {
namespace {

// The text is read as UTF-8, so strings reaching the window have to be in that encoding for
// accents to survive.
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
  // The label is an ElidedLabel although the function returns a QLabel pointer. Draw casts LSource
  // and Label7 back to it, so those two have to keep coming from here.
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
  // Returning true ends the key press here, so the button does not handle it a second time; false
  // lets it go on as usual. Both the main Enter key (Key_Return) and the keypad's (Key_Enter)
  // count, and a disabled button lets them pass.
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

// CustomizeWindowHint drops the default title bar buttons, leaving those listed: no maximise
// button, in keeping with the fixed size. The wizard is constructed before any control exists, so
// its constructor must not call Draw; the call at the end shows the state that FormCreate left.
TMain::TMain(const Services& services, ApplicationShell& shell)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      shell_(shell),
      wizard_(services, shell, *this) {
  setObjectName("Main");
  setWindowTitle(QString::fromUtf8(app_texts::kMainCaption));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(WindowFont(8));
  SetBackground(*this, ButtonFaceColour());
  CreateControls();
  CentreOnScreen(*this);
  Draw(wizard_.Controls());
}

TMain::~TMain() = default;

// PMain and PSelect both take this whole area between the strips. PSelect is created later and so
// lies on top if both are shown.
QRect TMain::FillArea() {
  return QRect(0, kTitleHeight, kClientWidth, kClientHeight - kTitleHeight - kBottomHeight);
}

// The panels come first because the keyboard setup at the end needs Memo2 and the four buttons,
// which they create.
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
  // This text lasts only until the constructor's Draw, which writes the wizard's own title,
  // version and source texts over the initial ones.
  label7_ = NewLabel(p_titre_, "Label7", QString::fromUtf8(app_texts::kSelectDatabasePrompt), 12);
  label7_->move(40, 10);
  label7_->hide();
  label8_ = NewLabel(p_titre_, "Label8", QString::fromUtf8(app_texts::kVersionCaption), 10);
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
  button1_ = NewButton(p_bottom_, "Button1", app_texts::kNextCaption, QRect(288, 15, 97, 33));
  // Never shown again, yet Draw still keeps its enabled state; the wizard advances by calling
  // Button1Click itself.
  button1_->hide();
  button1_->setEnabled(false);
  bt_executer_ = NewButton(p_bottom_, "BtExecuter", app_texts::kExecuteCaption, QRect(392, 15, 97, 33));
  bt_executer_->setEnabled(false);
  bt_fermer_ = NewButton(p_bottom_, "BtFermer", app_texts::kCloseCaption, QRect(496, 15, 97, 33));
  connect(button1_, &QPushButton::clicked, this,
          [this] { shell_.Guard([this] { wizard_.Button1Click(); }); });
  connect(bt_executer_, &QPushButton::clicked, this,
          [this] { shell_.Guard([this] { wizard_.BtExecuterClick(); }); });
  connect(bt_fermer_, &QPushButton::clicked, this,
          [this] { shell_.Guard([this] { wizard_.BtFermerClick(); }); });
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
  // Panel1 ends at 48 + 449 = 497, so the button covers its last two pixels, the width of the
  // sunken bevel.
  sb_rechercher_source_->setGeometry(495, 32, 57, 41);
  sb_rechercher_source_->setAutoRaise(true);
  sb_rechercher_source_->setIcon(QIcon(FolderSearchPicture()));
  sb_rechercher_source_->setIconSize(QSize(48, 32));
  sb_rechercher_source_->setToolTip(QString::fromUtf8(app_texts::kBrowseTip));
  sb_rechercher_source_->setAccessibleName(QString::fromUtf8(app_texts::kBrowseTip));
  // A tool button takes the focus only by Tab by default. With StrongFocus a click gives it the
  // focus too, and Enter then presses it again.
  sb_rechercher_source_->setFocusPolicy(Qt::StrongFocus);
  connect(sb_rechercher_source_, &QToolButton::clicked, this,
          [this] { shell_.Guard([this] { wizard_.SbRechercherSourceClick(); }); });
  label3_ = new QLabel(p_main_);
  label3_->setObjectName("Label3");
  label3_->setTextFormat(Qt::PlainText);
  label3_->setFont(WindowFont(12));
  label3_->setGeometry(48, 88, 489, 20);
}

void TMain::CreateSummaryPanel() {
  p_select_ = NewPanel(this, "PSelect", QFrame::Raised, 1);
  p_select_->setGeometry(FillArea());
  // Leaves one pixel for the raised bevel on each side. In height, the heading ends at 1 + 41 =
  // 42, where the scroll box starts, and 43 also counts the bottom bevel: a panel 300 high gets a
  // scroll box of 257.
  const int inner_width = p_select_->width() - 2;
  panel3_ = new QLabel(p_select_);
  panel3_->setObjectName("Panel3");
  panel3_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel3_->setLineWidth(2);
  panel3_->setGeometry(1, 1, inner_width, 41);
  panel3_->setTextFormat(Qt::PlainText);
  panel3_->setAlignment(Qt::AlignCenter);
  panel3_->setFont(WindowFont(12, true));
  panel3_->setText(QString::fromUtf8(app_texts::kSummaryHeading));
  SetBackground(*panel3_, ShadowColour());
  SetTextColour(*panel3_, Qt::white);

  scroll_box1_ = new QScrollArea(p_select_);
  scroll_box1_->setObjectName("ScrollBox1");
  scroll_box1_->setFrameShape(QFrame::NoFrame);
  scroll_box1_->setGeometry(1, 42, inner_width, p_select_->height() - 43);
  scroll_box1_->setFont(WindowFont(10));
  SetBackground(*scroll_box1_, ButtonFaceColour());
  // Made without a parent because setWidget below hands it to the scroll area, which then owns it.
  auto* content = new QWidget;
  content->setObjectName("ScrollBox1Content");
  SetBackground(*content, ButtonFaceColour());
  memo2_ = new QPlainTextEdit(content);
  memo2_->setObjectName("Memo2");
  memo2_->setFrameShape(QFrame::NoFrame);
  memo2_->setGeometry(5, 8, 585, 153);
  memo2_->setFont(WindowFont(10));
  memo2_->setPlainText(QString::fromUtf8(app_texts::kSummaryExplanation));
  SetBackground(*memo2_, ButtonFaceColour());
  SetBackground(*memo2_->viewport(), ButtonFaceColour());
  label1_ = NewLabel(content, "Label1",
                     QString::fromUtf8(app_texts::kStartHint), 10, true);
  label1_->move(8, 296);
  // QRect's right() is the last pixel inside, hence the + 1: Memo2 gives 5 + 585 = 590. The scroll
  // area stretches the content to its viewport but never below this minimum, and scrolls when the
  // viewport is smaller.
  content->setMinimumSize(QSize(memo2_->geometry().right() + 1, label1_->geometry().bottom() + 1));
  scroll_box1_->setWidgetResizable(true);
  scroll_box1_->setWidget(content);
  p_select_->hide();
}

// States are applied each time (Qt skips what is already so); texts only when they change, since
// fitting a label to its text costs a measure of the text.
void TMain::Draw(const WizardControls& c) {
  // The first call applies everything, since drawn_ does not yet match the widgets. The new state
  // is stored before any widget is touched, so a Draw entered from within this one compares with
  // the latest state, while this call goes on with its own copy in `was`.
  const bool all = !drawn_once_;
  const WizardControls was = drawn_;
  drawn_ = c;
  drawn_once_ = true;
  // Disabling the window disables its children whatever their own setting; a button enabled below
  // meanwhile becomes clickable only once the window is enabled again.
  setEnabled(c.window_enabled);
  if (all || c.busy_cursor != was.busy_cursor) {
    if (c.busy_cursor) {
      setCursor(Qt::WaitCursor);
    } else {
      unsetCursor();
    }
  }
  if (all || c.source_caption != was.source_caption) {
    l_source_->setText(Q(c.source_caption));
    // The limit is in Panel1's coordinates: 449 - 4 = 445, less the label's x of 40, leaves 405
    // pixels. A caption 500 wide is held to 405 and painted cut.
    static_cast<ElidedLabel*>(l_source_)->FitTo(panel1_->width() - 4, Q(c.source_caption));
  }
  if (all || c.status_text != was.status_text) label3_->setText(Q(c.status_text));
  if (c.selection_panel_shown) p_main_->setGeometry(FillArea());
  p_main_->setVisible(c.selection_panel_shown);
  if (c.summary_panel_shown) p_select_->setGeometry(FillArea());
  p_select_->setVisible(c.summary_panel_shown);
  // The title's tooltip is the source folder, not the title itself, so a change of folder alone
  // has to refit it.
  if (all || c.title_text != was.title_text || c.source_caption != was.source_caption) {
    label7_->setText(Q(c.title_text));
    // At the summary the caption ends with the chosen folder: cut in its middle when too long.
    static_cast<ElidedLabel*>(label7_)->FitTo(kClientWidth - 8, Q(c.source_caption));
  }
  if (all || c.version_text != was.version_text) {
    label8_->setText(Q(c.version_text));
    label8_->adjustSize();
  }
  label7_->setVisible(c.title_shown);
  label8_->setVisible(c.version_shown);
  image3_->setVisible(c.picture_shown);
  button1_->setEnabled(c.next_enabled);
  // Has to precede the focus request, as a disabled button refuses the focus. Requests are counted
  // rather than flagged, so a second one is noticed even if nothing else changed.
  bt_executer_->setEnabled(c.execute_enabled);
  // Marked as after a Tab, so that the focus shows.
  if (c.execute_focus_requests != was.execute_focus_requests) bt_executer_->setFocus(Qt::TabFocusReason);
  // Acting on changes alone keeps a redraw during a run, for a new status text say, from calling
  // Start again. The first Draw may call Stop on an animation that was never started.
  if (all || c.animating != was.animating) {
    if (c.animating) {
      animate1_->Start();
      animate1_->show();
    } else {
      animate1_->Stop();
      animate1_->hide();
    }
  }
}

// Input is delivered as well as repaints, so a handler can begin inside this call while its caller
// is still at work. During a run the disabled window holds back clicks and keys, and closeEvent
// refuses the close.
void TMain::ProcessEvents() { QCoreApplication::processEvents(); }

// FormShow runs inside the program's own show() call, and again if the window is hidden and shown
// anew.
void TMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the show that the program asks for runs the step evaluation; a window restored by the
  // window system is not a new show.
  if (!event->spontaneous()) shell_.Guard([this] { wizard_.FormShow(); });
}

// CloseFromTitleBar does more than answer: when it returns true it has also set the program's end
// going, so it is asked once for each close event.
void TMain::closeEvent(QCloseEvent* event) {
  // Refused while a run works: the window stays in sight until the run ends.
  if (wizard_.CloseFromTitleBar()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace classement
