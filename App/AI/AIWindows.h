#pragma once
// The AI windows the controller keeps for the run: every Ask AI and Explain
// This Error window opened (until the next opening lets the closed ones go)
// and the one Search Captures window.
#include <memory>
#include <vector>

#include "App/AI/AskAIWindows.h"
#include "App/AI/CaptureSearchWindow.h"
#include "App/AI/ExplainErrorWindows.h"

namespace pictrove {

struct AIWindows {
  std::vector<std::unique_ptr<AskAIWindow>> askAI;
  std::vector<std::unique_ptr<ExplainErrorWindow>> explainError;
  std::unique_ptr<CaptureSearchWindow> search;
};

}  // namespace pictrove
