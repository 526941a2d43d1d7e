#pragma once
// The question put to the person before an agent request runs: a window with
// a fixed title, "Deny" (the default, on Return), "Allow Once" and, where the
// answer may be remembered, an allow-until-quit button. No answer within a
// minute is a deny.
#include <memory>

#include <QDialog>
#include <QPointer>

#include "App/Agents/AgentApprover.h"

class QPushButton;

namespace pictrove {

class AgentApprovalAlert final : public AgentApprover {
 public:
  static constexpr const char* windowTitle = "Pictrove Agent Request";
  static constexpr int timeoutMilliseconds = 60'000;
  // How long the screen is given to repaint under the closed alert.
  static constexpr int settleMilliseconds = 150;

  ~AgentApprovalAlert() override;

  void ask(const AgentApprovalPrompt& prompt, std::function<void(AgentApprovalChoice)> done) override;

  // How long the question waits; tests shorten it.
  int timeout = timeoutMilliseconds;

  // The alert on screen, if any.
  QDialog* dialog() const { return dialog_; }

 private:
  QPointer<QDialog> dialog_;
};

}  // namespace pictrove
