#include "Platform/DesktopLoader.h"

#include "Platform/Wayland/WaylandDesktop.h"
#include "Platform/X11/X11Desktop.h"

namespace pictrove::DesktopLoader {

std::variant<std::unique_ptr<DesktopBackend>, std::string> connect(const DesktopChoice& choice,
                                                                   const Environment& environment) {
  if (choice.problem) return *choice.problem;
  switch (choice.kind) {
    case DesktopKind::x11:
      if (auto desktop = X11Desktop::connect(choice, environment)) return std::unique_ptr<DesktopBackend>(std::move(desktop));
      return std::string("Pictrove needs an X11 display or a Wayland desktop.");
    case DesktopKind::wayland:
      if (auto desktop = WaylandDesktop::connect(choice, environment))
        return std::unique_ptr<DesktopBackend>(std::move(desktop));
      return std::string("Pictrove couldn't reach the Wayland desktop (is qt6-wayland installed?).");
  }
  return std::string("Pictrove needs an X11 display or a Wayland desktop.");
}

}  // namespace pictrove::DesktopLoader
