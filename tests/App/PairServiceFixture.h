#pragma once
// Before-and-after pairs alone, with the agents service that reads the
// captures' labels. The agents take the recorder, so the pairs sit on the
// recording fixture and its history; the agents are made on first use, as
// the root makes them, with the fixture's file attributes or the real ones.
#include <filesystem>
#include <memory>

#include "App/AI/AIController.h"
#include "App/Agents/AgentApprovalAlert.h"
#include "App/Agents/AgentController.h"
#include "App/Pairs/PairService.h"
#include "App/Recording/RecordingStage.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "tests/App/RecordingServiceFixture.h"

namespace pictrove {

class PairServiceFixture final : public RecordingServiceFixture {
 public:
  HistoryService& historyService() { return recording().history(); }

  PairService& pairs() {
    if (!pairs_) {
      PairService::Hooks hooks;
      hooks.now = [this] { return fakes.now; };
      hooks.label = [this](const HistoryEntry& entry) { return agents().captureLabel(entry); };
      hooks.reveal = [this](const std::filesystem::path& file) { revealed.push_back(file); };
      pairs_ = std::make_unique<PairService>(state(), fakes.paths, historyService(), fakes.clipboard, toast,
                                             std::move(hooks));
    }
    return *pairs_;
  }

  // Pairs ask it for labels only: grabs and the desktop picture, which lie
  // beyond this fixture, are left unset, and the AI is made but never loaded.
  AgentController& agents() {
    if (!agents_) {
      sendToAgent_ = std::make_unique<SendToAgentService>(state(), fakes.paths, fakes.screen, fakes.clipboard,
                                                          fakes.launcher, elementReader(), toast,
                                                          SendToAgentService::Hooks{});
      ai_ = std::make_unique<AIController>(
          state(), fakes.paths, fakes.defaults, historyService(), fakes.clipboard, *sendToAgent_, toast,
          AIController::Hooks{}, [] { return makeThreadedPageReader(); }, [] { return offlineAIBackends(); });
      AgentApprover* approver = fakes.agentApprover;
      if (approver == nullptr) approver = &approvalAlert_;
      AgentController::Uses uses{state(),      fakes.paths,   fakes.defaults,         historyService(),
                                 fakes.screen, fakes.surfaces, fakes.sound,           recording().recorder(),
                                 *approver,    fakes.desktopServices().fileAttributes(), fakes.alerts, *ai_,
                                 fakes.desktopServices().session()};
      AgentController::Hooks hooks;
      hooks.now = [this] { return fakes.now; };
      hooks.timeZone = [] { return TimeZone(); };
      hooks.countingDown = [this] { return recording().stage().countdown() != nullptr; };
      hooks.reveal = [this](const std::filesystem::path& file) { revealed.push_back(file); };
      hooks.showSettings = [] {};
      agents_ = std::make_unique<AgentController>(std::move(uses), std::move(hooks), nullptr);
    }
    return *agents_;
  }

 private:
  // Gone before the recording fixture's pieces they use.
  AgentApprovalAlert approvalAlert_;
  std::unique_ptr<SendToAgentService> sendToAgent_;
  std::unique_ptr<AIController> ai_;
  std::unique_ptr<PairService> pairs_;
  std::unique_ptr<AgentController> agents_;
};

}  // namespace pictrove
