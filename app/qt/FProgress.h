// The progress window ProgressDlg (TProgressDlg) that the reclassification run drives.
//
// A small dialog-framed window without title-bar buttons or system menu, never modal: the run
// shows and hides it by its visibility. It holds the status text PEtat and the bar Gauge1. A new
// status text reaches the screen when the caller next processes pending window messages; the bar
// repaints at once whenever its whole percentage changes. An hourglass cursor stands over the
// whole window.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <utility>

#include "reclassify/RunWindows.h"

class QFrame;
class QLabel;

namespace classement {

class Gauge;

class TProgressDlg : public QWidget, public RunProgressWindow {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 368;
  static constexpr int kClientHeight = 53;

  TProgressDlg();
  ~TProgressDlg() override;

  // Told of every status text as it is set (the headless mode reports them).
  void SetStatusObserver(std::function<void(const std::string&)> observer) {
    status_observer_ = std::move(observer);
  }

  void FormShow();

  // RunProgressWindow.
  void SetStatus(const std::string& text) override;
  void SetBarVisible(bool visible) override;
  void SetMaximum(long long maximum) override;
  void SetPosition(long long position) override;
  void Show() override { show(); }
  void Hide() override { hide(); }

 protected:
  void showEvent(QShowEvent* event) override;
  // The window offers the user no control: a close request from the keyboard or the window
  // manager is refused; only the run hides it.
  void closeEvent(QCloseEvent* event) override;

 private:
  QFrame* panel1_ = nullptr;
  QLabel* p_etat_ = nullptr;
  Gauge* gauge1_ = nullptr;
  std::function<void(const std::string&)> status_observer_;
};

}  // namespace classement
