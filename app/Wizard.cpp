#include "app/Wizard.h"

#include <stdexcept>

#include "app/AppTexts.h"
#include "platform/Errors.h"

namespace classement {

Wizard::Wizard(const Services& services, ApplicationShell& shell, WizardView& view)
    : services_(services),
      shell_(shell),
      view_(view),
      db1_(services.engine.NewDatabase()),
      query1_(services.engine.NewQuery()),
      tsource_(services.engine.NewTable()),
      open_dialog1_{app_texts::kOpenDialogFileName, app_texts::kOpenDialogFilter,
                    app_texts::kOpenDialogInitialDir} {
  controls_.source_caption = app_texts::kNoFolderSelected;
  controls_.title_text = app_texts::kSelectDatabasePrompt;
  controls_.version_text = app_texts::kVersionCaption;
  FormCreate();
}

Wizard::~Wizard() = default;

void Wizard::FormCreate() {
  controls_.status_text.clear();
  current_step_ = 0;
  last_step_ = 2;
}

void Wizard::FormShow() {
  controls_.status_text.clear();
  controls_.selection_panel_shown = current_step_ < last_step_;
  controls_.summary_panel_shown = false;
  if (current_step_ == 0) {
    controls_.selection_panel_shown = true;
    controls_.title_shown = false;
    controls_.version_shown = false;
    controls_.picture_shown = false;
    Redraw();
    ProcessMessages();
    Button1Click();
    return;
  }
  if (current_step_ == 1) {
    Redraw();
    if (locate_host_installation_) locate_host_installation_();
    return;
  }
  if (current_step_ == 2) {
    controls_.summary_panel_shown = true;
    controls_.title_text = std::string(app_texts::kSelectedDatabaseCaption) + controls_.source_caption;
    controls_.version_text = std::string(app_texts::kVersionCaption) + " " + database_version_text_;
    controls_.title_shown = true;
    controls_.version_shown = true;
    controls_.picture_shown = true;
  }
  controls_.next_enabled = current_step_ != last_step_;
  controls_.execute_enabled = current_step_ == last_step_;
  // At the summary the focus is on "Exécuter": one key press starts the run, and the user sees
  // which.
  if (current_step_ == last_step_) ++controls_.execute_focus_requests;
  Redraw();
}

void Wizard::Button1Click() {
  ++current_step_;
  FormShow();
}

// A run cut short by a lost link leaves Db1 bound to a connection that can never work again: the
// next click connects it afresh (a failed connect shows the engine's message and the button stays
// offered), and the run then finds the letters already placed where the first run left them.
void Wizard::BtExecuterClick() {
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

void Wizard::BtFermerClick() {
  tsource_->Close();
  query1_->Close();
  db1_->SetConnected(false);
  shell_.RequestTerminate();
}

void Wizard::SbRechercherSourceClick() {
  if (select_database_folder_) select_database_folder_();
}

bool Wizard::CloseFromTitleBar() {
  if (!controls_.window_enabled) return false;
  shell_.RequestTerminate();
  return true;
}

bool Wizard::ExecuteClickable() const { return controls_.window_enabled && controls_.execute_enabled; }

bool Wizard::BrowseClickable() const {
  return controls_.window_enabled && controls_.selection_panel_shown;
}

void Wizard::SetEnabled(bool enabled) {
  controls_.window_enabled = enabled;
  Redraw();
}

void Wizard::SetBusyCursor(bool busy) {
  controls_.busy_cursor = busy;
  Redraw();
}

void Wizard::SetSourceCaption(const std::string& caption) {
  controls_.source_caption = caption;
  Redraw();
}

void Wizard::StartAnimation() {
  controls_.animating = true;
  Redraw();
}

void Wizard::StopAnimation() {
  controls_.animating = false;
  Redraw();
}

// A programmatic click runs the handler whatever the window's enabled state: the run may click
// "&Fermer" while the window is still disabled, and a real click would then be swallowed.
void Wizard::ClickClose() { BtFermerClick(); }

// The run calls this once per letter, tens of thousands of times a second; repainting the progress
// text each time took a third of the run. Pending events are processed at most once per screen
// frame: a call within a frame of the last one returns at once, and what it would have shown
// reaches the screen with the next call or when control returns to the event loop.
void Wizard::ProcessMessages() {
  constexpr auto kFrame = std::chrono::milliseconds(16);
  const auto now = std::chrono::steady_clock::now();
  if (events_ever_processed_ && now - events_processed_ < kFrame) return;
  view_.ProcessEvents();
  events_processed_ = std::chrono::steady_clock::now();
  events_ever_processed_ = true;
}

void Wizard::SetStatusText(const std::string& text) {
  controls_.status_text = text;
  Redraw();
}

void Wizard::SetPromptVisible(bool visible) {
  controls_.title_shown = visible;
  Redraw();
}

void Wizard::SetDatabaseVersionText(const std::string& text) { database_version_text_ = text; }

}  // namespace classement
