#pragma once
// The checked, concrete form of one agent command, made before the person is
// asked and read by the command's performer.
#include <filesystem>
#include <optional>
#include <string>

#include "Core/Settings/CaptureMode.h"
#include "Core/Capture/DisplayInfo.h"
#include "Core/Base/Geometry.h"
#include "Core/History/HistoryEntry.h"
#include "Core/Capture/WindowCandidate.h"

namespace pictrove {

struct AgentPlan {
  std::string target;  // what the request touches, in words
  std::optional<std::string> windowApp;
  std::optional<WindowCandidate> window;
  std::optional<DisplayInfo> display;
  std::optional<Rect> rect;  // points from the display's top left
  std::optional<HistoryEntry> entry;
  CaptureMode mode = CaptureMode::area;
  std::optional<std::filesystem::path> input;  // the capture an edit works on, or a pair's after image
  std::optional<std::filesystem::path> pairBefore;
};

}  // namespace pictrove
