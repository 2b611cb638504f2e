// The main window Main (TMain) in Qt: the wizard's window on Linux.
//
// The wizard's logic, its state and its handlers live in Wizard (app/Wizard.h), free of the
// toolkit; this window only draws the controls' state the wizard decides and turns the user's
// clicks into its handlers. The handlers and the state are offered here too, as the window's own,
// so that whoever holds the window reaches them directly.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/Services.h"
#include "app/Shell.h"
#include "app/Wizard.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTextEdit;
class QToolButton;

namespace classement {

class FileCopyAnimation;

class TMain : public QWidget, public WizardView {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 603;
  static constexpr int kClientHeight = 496;
  static constexpr int kTitleHeight = 57;
  static constexpr int kBottomHeight = 64;

  using Handler = Wizard::Handler;
  using Run = Wizard::Run;

  // Creates the window and its controls, hidden, and the wizard (which runs FormCreate).
  TMain(const Services& services, ApplicationShell& shell);
  ~TMain() override;

  Wizard& Logic() { return wizard_; }
  const Wizard& Logic() const { return wizard_; }

  // The wizard's, offered as the window's own.
  void SetLocateHostInstallation(Handler handler) { wizard_.SetLocateHostInstallation(std::move(handler)); }
  void SetSelectDatabaseFolder(Handler handler) { wizard_.SetSelectDatabaseFolder(std::move(handler)); }
  void SetReclassificationRun(Run run) { wizard_.SetReclassificationRun(std::move(run)); }
  void SetProgressWindow(RunProgressWindow* progress) { wizard_.SetProgressWindow(progress); }
  void FormShow() { wizard_.FormShow(); }
  void Button1Click() { wizard_.Button1Click(); }
  void BtExecuterClick() { wizard_.BtExecuterClick(); }
  void BtFermerClick() { wizard_.BtFermerClick(); }
  void SbRechercherSourceClick() { wizard_.SbRechercherSourceClick(); }
  std::int32_t CurrentStep() const { return wizard_.CurrentStep(); }
  std::int32_t LastStep() const { return wizard_.LastStep(); }
  const std::string& DatabaseVersionText() const { return wizard_.DatabaseVersionText(); }
  bool RunCutShort() const { return wizard_.RunCutShort(); }
  db::Database& Db1() { return wizard_.Db1(); }
  db::Query& Query1() { return wizard_.Query1(); }
  db::Table& TSource() { return wizard_.TSource(); }
  const Services& GetServices() const { return wizard_.GetServices(); }
  ApplicationShell& Shell() { return wizard_.Shell(); }
  void SetEnabled(bool enabled) { wizard_.SetEnabled(enabled); }
  void SetBusyCursor(bool busy) { wizard_.SetBusyCursor(busy); }
  std::string SourceCaption() const { return wizard_.SourceCaption(); }
  void SetSourceCaption(const std::string& caption) { wizard_.SetSourceCaption(caption); }
  void StartAnimation() { wizard_.StartAnimation(); }
  void StopAnimation() { wizard_.StopAnimation(); }
  void ClickClose() { wizard_.ClickClose(); }
  void ProcessMessages() { wizard_.ProcessMessages(); }
  void SetStatusText(const std::string& text) { wizard_.SetStatusText(text); }
  void SetPromptVisible(bool visible) { wizard_.SetPromptVisible(visible); }
  OpenDialogSettings& OpenDialog() { return wizard_.OpenDialog(); }
  void SetDatabaseVersionText(const std::string& text) { wizard_.SetDatabaseVersionText(text); }
  void Advance() { wizard_.Advance(); }

  // WizardView.
  void Draw(const WizardControls& controls) override;
  void ProcessEvents() override;

  // The area between the title strip and the bottom bar, which the panel of the step fills.
  static QRect FillArea();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void CreateTitleStrip();
  void CreateBottomBar();
  void CreateSelectionPanel();
  void CreateSummaryPanel();

  ApplicationShell& shell_;
  WizardControls drawn_;  // what the controls show now
  bool drawn_once_ = false;

  // Controls, owned by their Qt parents.
  QFrame* p_titre_ = nullptr;
  QLabel* image3_ = nullptr;
  QLabel* label7_ = nullptr;
  QLabel* label8_ = nullptr;
  QFrame* p_bottom_ = nullptr;
  FileCopyAnimation* animate1_ = nullptr;
  QPushButton* button1_ = nullptr;
  QPushButton* bt_executer_ = nullptr;
  QPushButton* bt_fermer_ = nullptr;
  QFrame* p_main_ = nullptr;
  QFrame* panel1_ = nullptr;
  QLabel* image1_ = nullptr;
  QLabel* l_source_ = nullptr;
  QToolButton* sb_rechercher_source_ = nullptr;
  QLabel* label3_ = nullptr;
  QFrame* p_select_ = nullptr;
  QLabel* panel3_ = nullptr;
  QScrollArea* scroll_box1_ = nullptr;
  QPlainTextEdit* memo2_ = nullptr;
  QLabel* label1_ = nullptr;
  QPlainTextEdit* memo1_ = nullptr;
  QTextEdit* rich_edit1_ = nullptr;

  Wizard wizard_;  // last: made once the controls it draws exist
};

}  // namespace classement
