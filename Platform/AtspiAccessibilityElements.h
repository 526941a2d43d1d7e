#pragma once
#include <map>

#include "Platform/AccessibilityElements.h"

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _GMainContext GMainContext;

namespace pictrove {

// libatspi on the AT-SPI bus. The connection and every call belong to the
// thread that made the object; its messages are dispatched on a main context
// of that thread, never on the GUI thread's.
class AtspiAccessibilityElements final : public AccessibilityElements {
 public:
  AtspiAccessibilityElements();
  ~AtspiAccessibilityElements() override;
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
  GMainContext* context_ = nullptr;
};

}  // namespace pictrove
