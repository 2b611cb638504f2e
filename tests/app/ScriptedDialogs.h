// Dialogs for the window tests: every box is recorded, confirmations and the file-open dialog are
// answered from queues set up by the test (an empty queue answers "no" and "cancel").
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace classement::testing {

struct ShownBox {
  std::string kind;  // "error", "warning", "information", "plain", "confirmation", "application-error"
  std::string text;
};

class ScriptedDialogs : public Dialogs {
 public:
  std::vector<ShownBox> shown;
  std::vector<OpenDialogSettings> open_dialogs;
  int beeps = 0;
  std::deque<bool> confirmations;
  std::deque<std::optional<std::string>> open_answers;

  void ShowMessage(MessageKind kind, const std::string& text) override {
    static const char* const kNames[] = {"error", "warning", "information", "plain"};
    shown.push_back({kNames[static_cast<int>(kind)], text});
  }
  bool Confirm(const std::string& text) override {
    shown.push_back({"confirmation", text});
    if (confirmations.empty()) return false;
    const bool answer = confirmations.front();
    confirmations.pop_front();
    return answer;
  }
  std::optional<std::string> OpenFile(const OpenDialogSettings& settings) override {
    open_dialogs.push_back(settings);
    if (open_answers.empty()) return std::nullopt;
    auto answer = open_answers.front();
    open_answers.pop_front();
    return answer;
  }
  void Beep() override { ++beeps; }
  void ShowApplicationError(const std::string& text) override {
    shown.push_back({"application-error", text});
  }
};

}  // namespace classement::testing
