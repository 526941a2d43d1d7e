#pragma once
#include <optional>
#include <string_view>

#include "Core/Actions/ActionID.h"
#include "Core/Base/EnumTable.h"

namespace pictrove {

// The buttons the capture bar can show, in bar order.
enum class CaptureBarItem { area, window, fullScreen, element, scrolling, captureText, record, selfTimer };

template <>
struct EnumTraits<CaptureBarItem> {
  static constexpr std::array cases{
      EnumCase{CaptureBarItem::area, "area"},           EnumCase{CaptureBarItem::window, "window"},
      EnumCase{CaptureBarItem::fullScreen, "fullScreen"}, EnumCase{CaptureBarItem::element, "element"},
      EnumCase{CaptureBarItem::scrolling, "scrolling"}, EnumCase{CaptureBarItem::captureText, "captureText"},
      EnumCase{CaptureBarItem::record, "record"},       EnumCase{CaptureBarItem::selfTimer, "selfTimer"}};
};

std::string_view title(CaptureBarItem item);
// The symbol the button shows; the application maps it onto an icon.
std::string_view symbol(CaptureBarItem item);
// The action the button runs; none for the timer, which steps the delay.
std::optional<ActionID> action(CaptureBarItem item);

}  // namespace pictrove
