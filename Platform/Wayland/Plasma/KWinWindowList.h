#pragma once
// Part of the ScreenBackend (Platform/ScreenBackend.h) of KDE Plasma.
// The windows KWin's script of ours (place-windows.js) reports, front first,
// as JSON: [{"id": "{…}", "caption": "…", "app": "…", "pid": 1234,
// "frame": [x, y, width, height], "active": true}, …]. The ids are KWin's
// own, which its screenshot service takes; frames in KWin's coordinates
// (logical pixels, origin at the top-left of the whole layout).
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "Core/Capture/WindowCandidate.h"

namespace pictrove {

struct KWinWindow {
  QString handle;
  QString caption;
  QString app;
  qint64 pid = 0;
  QRect frame;
  bool active = false;
};

namespace KWinWindowList {

// The windows of a report; none when it isn't one. An entry whose id isn't
// KWin's form of one ("{" 8-4-4-4-12 hexadecimal digits "}") is left out,
// so nothing else ever reaches the screenshot service as a window's id.
std::optional<std::vector<KWinWindow>> parse(const QString& json);

// A window as the capture code lists it: its id made from KWin's (steady
// while the window lives), its frame from the top-left of `primary`.
WindowCandidate candidate(const KWinWindow& window, const QRect& primary);

}  // namespace KWinWindowList
}  // namespace pictrove
