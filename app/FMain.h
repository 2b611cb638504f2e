// The main window Main (TMain): the three-step wizard.
//
// Step 0 sets up the selection panel and advances at once; step 1 runs the host installation
// locator, which ends in the database folder selection; a successful selection advances to step 2,
// the summary, where "&Exécuter" starts the reclassification run. The wizard never goes back.
// The window owns the database connection Db1, the query Query1 and the table TSource, the settings
// of the file-open dialog OpenDialog1, and the label LSource whose caption is the selected database
// folder ("Sélectionner la base" when none).
//
// The locator and the selection belong to the discovery layer and the run to the reclassify layer:
// the program's start hands them in (SetLocateHostInstallation, SetSelectDatabaseFolder,
// SetReclassificationRun); the window reaches them only through the handlers below. Every handler
// entry runs through the shell's guard, so an error that escapes a handler reaches the default
// error box and never the toolkit.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/Services.h"
#include "app/Shell.h"
#include "discovery/DiscoveryWindow.h"
#include "reclassify/Reclassification.h"
#include "reclassify/RunWindows.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTextEdit;
class QToolButton;

namespace classement {

class FileCopyAnimation;

class TMain : public QWidget, public RunMainWindow, public DiscoveryWindow {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 603;
  static constexpr int kClientHeight = 496;
  static constexpr int kTitleHeight = 57;
  static constexpr int kBottomHeight = 64;

  using Handler = std::function<void()>;
  using Run = std::function<void(const RunComponents&)>;

  // Creates the window and its controls, hidden, then runs FormCreate.
  TMain(const Services& services, ApplicationShell& shell);
  ~TMain() override;

  // What the program's start hands in.
  void SetLocateHostInstallation(Handler handler) { locate_host_installation_ = std::move(handler); }
  void SetSelectDatabaseFolder(Handler handler) { select_database_folder_ = std::move(handler); }
  void SetReclassificationRun(Run run) { run_reclassification_ = std::move(run); }
  void SetProgressWindow(RunProgressWindow* progress) { progress_ = progress; }

  // The handlers.
  void FormCreate();
  void FormShow();
  void Button1Click();
  void BtExecuterClick();
  void BtFermerClick();
  void SbRechercherSourceClick();

  // Wizard state.
  std::int32_t CurrentStep() const { return current_step_; }
  std::int32_t LastStep() const { return last_step_; }
  const std::string& DatabaseVersionText() const { return database_version_text_; }
  // Whether the last run over the letters ended early on an error (the exit status tells it).
  bool RunCutShort() const { return run_cut_short_; }

  // The non-visual components.
  db::Database& Db1() { return *db1_; }
  db::Query& Query1() { return *query1_; }
  db::Table& TSource() { return *tsource_; }
  const Services& GetServices() const { return services_; }
  ApplicationShell& Shell() { return shell_; }

  // RunMainWindow and DiscoveryWindow.
  void SetEnabled(bool enabled) override;
  void SetBusyCursor(bool busy) override;
  std::string SourceCaption() const override;
  void SetSourceCaption(const std::string& caption) override;
  void StartAnimation() override;
  void StopAnimation() override;
  void ClickClose() override;
  void ProcessMessages() override;
  void SetStatusText(const std::string& text) override;
  void SetPromptVisible(bool visible) override;
  OpenDialogSettings& OpenDialog() override { return open_dialog1_; }
  void SetDatabaseVersionText(const std::string& text) override;
  void Advance() override { Button1Click(); }
  void Terminate() override { shell_.RequestTerminate(); }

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

  Services services_;
  ApplicationShell& shell_;
  std::unique_ptr<db::Database> db1_;
  std::unique_ptr<db::Query> query1_;
  std::unique_ptr<db::Table> tsource_;
  OpenDialogSettings open_dialog1_;
  RunProgressWindow* progress_ = nullptr;

  QElapsedTimer messages_processed_;  // since the last ProcessMessages that processed them

  std::int32_t current_step_ = 0;
  std::int32_t last_step_ = 0;
  std::string database_version_text_;
  bool run_cut_short_ = false;
  bool reconnect_before_run_ = false;  // the last run lost its link to the database server

  Handler locate_host_installation_;
  Handler select_database_folder_;
  Run run_reclassification_;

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
};

}  // namespace classement
