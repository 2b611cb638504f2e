// The main window's logic (TMain), free of any window toolkit: the three-step wizard.
//
// Step 0 sets up the selection panel and advances at once; step 1 runs the host installation
// locator, which ends in the database folder selection; a successful selection advances to step 2,
// the summary, where "&Exécuter" starts the reclassification run. The wizard never goes back.
// The wizard owns the database connection Db1, the query Query1 and the table TSource, the settings
// of the file-open dialog OpenDialog1, and the state of every control that changes (WizardControls):
// the texts, what is shown and what can be clicked. A front end (the Qt window, the Win32 window,
// the headless mode) draws that state through WizardView and turns the user's clicks into the
// handlers below, each run through the shell's guard so that an error escaping a handler reaches
// the default error box and never the toolkit.
//
// The locator and the selection belong to the discovery layer and the run to the reclassify layer:
// the program's start hands them in (SetLocateHostInstallation, SetSelectDatabaseFolder,
// SetReclassificationRun).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/Services.h"
#include "app/Shell.h"
#include "discovery/DiscoveryWindow.h"
#include "reclassify/Reclassification.h"
#include "reclassify/RunWindows.h"

namespace classement {

// What the wizard decides of its window's controls; the rest of the window never changes.
struct WizardControls {
  bool window_enabled = true;         // the whole window (disabled during a run)
  bool busy_cursor = false;           // hourglass over the window
  std::string source_caption;         // LSource: the selected database folder
  std::string status_text;            // Label3, the status line of the selection panel
  bool selection_panel_shown = true;  // PMain, with LSource, SbRechercherSource and Label3
  bool summary_panel_shown = false;   // PSelect, the explanation
  std::string title_text;             // Label7, in the title strip
  bool title_shown = false;
  std::string version_text;           // Label8, under it
  bool version_shown = false;
  bool picture_shown = false;         // Image3, the folder picture of the title strip
  bool next_enabled = false;          // Button1 "&Suivant >" (never shown)
  bool execute_enabled = false;       // BtExecuter "&Exécuter"
  bool animating = false;             // Animate1, the file-copy animation
  // Bumped each time "&Exécuter" takes the focus (marked as after a Tab, so that it shows).
  std::uint32_t execute_focus_requests = 0;

  bool operator==(const WizardControls&) const = default;
};

// A front end's drawing of the wizard.
class WizardView {
 public:
  virtual ~WizardView() = default;
  // Brings the window's controls to `controls` (called after each change).
  virtual void Draw(const WizardControls& controls) = 0;
  // Processes the toolkit's pending events (repaints, input) and returns.
  virtual void ProcessEvents() = 0;
};

class Wizard : public RunMainWindow, public DiscoveryWindow {
 public:
  using Handler = std::function<void()>;
  using Run = std::function<void(const RunComponents&)>;

  // Runs FormCreate; nothing is drawn until the first change or FormShow.
  Wizard(const Services& services, ApplicationShell& shell, WizardView& view);
  ~Wizard() override;
  Wizard(const Wizard&) = delete;
  Wizard& operator=(const Wizard&) = delete;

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
  // The title bar's close button: refused (false) while a run works, with the window disabled, so
  // that no letter is left half moved by a program ending under the run. Otherwise the program
  // ends as with "&Fermer", but the datasets are closed only when the wizard goes.
  bool CloseFromTitleBar();

  // Wizard state.
  std::int32_t CurrentStep() const { return current_step_; }
  std::int32_t LastStep() const { return last_step_; }
  const std::string& DatabaseVersionText() const { return database_version_text_; }
  // Whether the last run over the letters ended early on an error (the exit status tells it).
  bool RunCutShort() const { return run_cut_short_; }
  const WizardControls& Controls() const { return controls_; }
  // Whether a click on a control would reach its handler now: shown, and enabled with its window.
  bool ExecuteClickable() const;
  bool BrowseClickable() const;

  // The non-visual components.
  db::Database& Db1() { return *db1_; }
  db::Query& Query1() { return *query1_; }
  db::Table& TSource() { return *tsource_; }
  const Services& GetServices() const { return services_; }
  ApplicationShell& Shell() { return shell_; }

  // RunMainWindow and DiscoveryWindow.
  void SetEnabled(bool enabled) override;
  void SetBusyCursor(bool busy) override;
  std::string SourceCaption() const override { return controls_.source_caption; }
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

 private:
  void Redraw() { view_.Draw(controls_); }

  Services services_;
  ApplicationShell& shell_;
  WizardView& view_;
  std::unique_ptr<db::Database> db1_;
  std::unique_ptr<db::Query> query1_;
  std::unique_ptr<db::Table> tsource_;
  OpenDialogSettings open_dialog1_;
  RunProgressWindow* progress_ = nullptr;
  WizardControls controls_;

  // When ProcessMessages last let the toolkit process its events.
  std::chrono::steady_clock::time_point events_processed_{};
  bool events_ever_processed_ = false;

  std::int32_t current_step_ = 0;
  std::int32_t last_step_ = 0;
  std::string database_version_text_;
  bool run_cut_short_ = false;
  bool reconnect_before_run_ = false;  // the last run lost its link to the database server

  Handler locate_host_installation_;
  Handler select_database_folder_;
  Run run_reclassification_;
};

}  // namespace classement
