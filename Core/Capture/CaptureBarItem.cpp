/*
 * Holds the texts and action of each capture bar item in one switch, from which title(), symbol()
 * and action() each take one column.
 */
#include "Core/Capture/CaptureBarItem.h"

namespace pictrove {

namespace {

// The views point at string literals, so callers may keep them.
struct ItemRow {
  std::string_view title, symbol, action;
};

constexpr ItemRow row(CaptureBarItem item) {
  switch (item) {
    case CaptureBarItem::area: return {"Area", "rectangle.dashed", "captureArea"};
    case CaptureBarItem::window: return {"Window", "macwindow", "captureWindow"};
    case CaptureBarItem::fullScreen: return {"Full Screen", "display", "captureFullScreen"};
    case CaptureBarItem::element: return {"Element", "cursorarrow.rays", "captureElement"};
    case CaptureBarItem::scrolling: return {"Scrolling", "scroll", "captureScrolling"};
    case CaptureBarItem::captureText: return {"Text", "text.viewfinder", "captureText"};
    case CaptureBarItem::record: return {"Record", "record.circle", "recordScreen"};
    // The empty action marks an item that runs none; action() turns it into nullopt.
    case CaptureBarItem::selfTimer: return {"Timer", "timer", {}};
  }
  return {};
}

}  // namespace

std::string_view title(CaptureBarItem item) { return row(item).title; }

std::string_view symbol(CaptureBarItem item) { return row(item).symbol; }

std::optional<ActionID> action(CaptureBarItem item) {
  std::string_view id = row(item).action;
  if (id.empty()) return std::nullopt;
  return ActionID(std::string(id));
}

}  // namespace pictrove
