#include "Unused/SettingsHelperPlacement.h"

#include <algorithm>

namespace pictrove::SettingsHelperPlacement {

namespace {

// The screen edges are cleared by less than the margin when the panel sits
// beside the window.
constexpr double besideClearance = 8;

Result inCorner(Size panel, const std::vector<Rect>& screens) {
  Rect base = screens.empty() ? Rect{0, 0, panel.width + 2 * margin, panel.height + 2 * margin} : screens.front();
  return {{base.maxX() - panel.width - margin, base.maxY() - panel.height - margin, panel.width, panel.height},
          Side::corner};
}

}  // namespace

Result place(Size panel, const std::optional<Rect>& settingsWindow, const std::vector<Rect>& screens) {
  if (!settingsWindow || screens.empty()) return inCorner(panel, screens);
  const Rect& s = *settingsWindow;
  const Rect* best = &screens.front();
  double bestArea = s.intersection(*best).area();
  for (const auto& screen : screens) {
    double area = s.intersection(screen).area();
    if (area > bestArea) {
      best = &screen;
      bestArea = area;
    }
  }
  if (!(bestArea > 0)) return inCorner(panel, screens);
  const Rect& d = *best;
  const double w = panel.width, h = panel.height;

  // Beside the window, vertically centred on it; the bottom limit wins on a low screen.
  double y = std::max(std::min(s.midY() - h / 2, d.maxY() - h - margin), d.minY() + margin);
  double x = s.maxX() + gap;
  if (x + w <= d.maxX() - besideClearance) return {{x, y, w, h}, Side::right};
  x = s.minX() - gap - w;
  if (x >= d.minX() + besideClearance) return {{x, y, w, h}, Side::left};

  // No room beside it: inside its top-right corner, kept on the screen.
  x = std::max(std::min(s.maxX() - w - margin, std::max(d.minX() + margin, d.maxX() - w - margin)), d.minX() + margin);
  y = std::max(std::min(s.maxY() - h - margin, std::max(d.minY() + margin, d.maxY() - h - margin)), d.minY() + margin);
  return {{x, y, w, h}, Side::inside};
}

}  // namespace pictrove::SettingsHelperPlacement
