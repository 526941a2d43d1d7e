#pragma once
// Rules that turn the target of an agent command into something concrete: an
// area into a display and a rectangle on it, words into a window, a number
// into a display, --out into a new file's place. The caller passes displays,
// windows and file tests in. Rules that refuse throw AgentUsageError.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Capture/DisplayInfo.h"
#include "Core/Base/Geometry.h"
#include "Core/Settings/ImageFormat.h"
#include "Core/Capture/WindowCandidate.h"

namespace pictrove::AgentTargets {

inline constexpr std::array<std::string_view, 4> imageExtensions{"png", "jpg", "jpeg", "heic"};

struct ResolvedArea {
  DisplayInfo display;
  Rect rect;  // points from the display's top left
  friend bool operator==(const ResolvedArea&, const ResolvedArea&) = default;
};

// The display that shows most of `area` (points from the main display's top
// left, y down) and that part of it; nothing when it is under 4 points wide
// or high or on no display.
std::optional<ResolvedArea> resolveArea(const Rect& area, const std::vector<DisplayInfo>& displays,
                                        double primaryHeight);

// The first pickable window, front to back, whose app name equals the words,
// then whose title equals them, then whose name or title contains them;
// case and diacritics ignored.
std::optional<WindowCandidate> matchWindow(std::string_view words, const std::vector<WindowCandidate>& windows,
                                           std::int32_t excludingPID);

// "Safari, “Start Page”", or "Unknown app".
std::string windowDescription(const WindowCandidate& window);

// The app names of the pickable windows, each once, in window order.
std::vector<std::string> windowApps(const std::vector<WindowCandidate>& windows, std::int32_t excludingPID);

// Display `number` counted from 1 in the list's order.
DisplayInfo display(std::int64_t number, const std::vector<DisplayInfo>& displays);

// Where a new file goes; an existing file is never overwritten: " 2", " 3" ...
// is added to the name instead.
std::string destination(const std::optional<std::string>& out, const std::string& folder, const std::string& baseName,
                        const std::string& defaultExtension, const std::vector<std::string>& allowedExtensions,
                        const std::function<bool(const std::string&)>& isDirectory,
                        const std::function<bool(const std::string&)>& exists);

std::optional<ImageFormat> imageFormat(std::string_view extension);

// With `redact`, every sensitive finding replaced by "[hidden]".
std::string agentText(std::string_view text, bool redact);

}  // namespace pictrove::AgentTargets
