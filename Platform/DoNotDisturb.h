#pragma once
// The desktop's own Do Not Disturb, where it lets another program turn it:
// GNOME hides notification banners (org.gnome.desktop.notifications
// show-banners), Xfce's notification daemon has a do-not-disturb property
// in xfconf. What it was before is put back afterwards.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/Base/DesktopNames.h"

namespace pictrove {

class DoNotDisturb {
 public:
  virtual ~DoNotDisturb() = default;
  // The desktop whose switch this is ("GNOME", "Xfce"); none where there is none.
  virtual std::optional<std::string> desktop() const = 0;
  // Turns it on, keeping what it was; `done` runs on the event loop once the
  // desktop has the change, or has refused it.
  virtual void turnOn(std::function<void()> done) = 0;
  // Puts back what it was before `turnOn`.
  virtual void restore(std::function<void()> done) = 0;
};

// The switch of the desktop the session names.
std::unique_ptr<DoNotDisturb> makeDesktopDoNotDisturb(const DesktopNames& desktop);

}  // namespace pictrove
