#pragma once
// The screenshot key bindings of the desktop this session runs: GNOME's
// (GSettings, in-process), KDE Plasma's (kglobalaccel on the session bus),
// Xfce's (xfconf on the session bus). Every call may wait on the desktop:
// make them away from the GUI thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/DesktopNames.h"
#include "Core/Hotkeys/DesktopKeyBinding.h"

namespace pictrove {

class DesktopScreenshotKeys {
 public:
  virtual ~DesktopScreenshotKeys() = default;
  // The desktop whose bindings these are ("GNOME", "KDE", "Xfce"); none
  // where Pictrove can't read them.
  virtual std::optional<std::string> desktop() const = 0;
  // Its screenshot bindings with their keys now; empty when it doesn't answer.
  virtual std::vector<DesktopKeyBinding> bindings() = 0;
  // Gives the binding the keys it carries; false when the desktop refused.
  virtual bool setKeys(const DesktopKeyBinding& binding) = 0;
};

// The bindings of the desktop the session names.
std::unique_ptr<DesktopScreenshotKeys> makeDesktopScreenshotKeys(const DesktopNames& desktop);

}  // namespace pictrove
