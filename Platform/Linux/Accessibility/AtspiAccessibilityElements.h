#pragma once
#include <map>

#include "Platform/AccessibilityElements.h"

typedef struct _AtspiAccessible AtspiAccessible;

namespace pictrove {

// libatspi on the AT-SPI bus. The library dispatches its connections on
// GLib's default main context, whatever context it is given for some of
// them: the object belongs to a process whose one thread runs that context,
// the reader program (ProcessAccessibilityElements), never to one with a GUI
// event loop.
class AtspiAccessibilityElements final : public AccessibilityElements {
 public:
  AtspiAccessibilityElements();
  AtspiAccessibilityElements(const AtspiAccessibilityElements&) = delete;
  AtspiAccessibilityElements& operator=(const AtspiAccessibilityElements&) = delete;

  bool allowed() override;
  std::vector<AccessibilityNode> chain(Point point, std::int32_t pid) override;
  SecureInput::FocusedField focusedField(std::int32_t pid) override;
  std::optional<std::string> addressField(const std::optional<std::string>& windowTitle) override;

 private:
  // The application of process `pid`, owned by the caller; null when none.
  AtspiAccessible* application(std::int32_t pid);
  void dispatch();

  bool connected_ = false;
};

}  // namespace pictrove
