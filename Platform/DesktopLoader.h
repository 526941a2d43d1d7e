#pragma once
// The one place the desktop is chosen and its services made: the session's
// backend for the chosen session type, with what every Linux session
// shares, or the sentence why there is none.
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "Platform/DesktopChoice.h"
#include "Platform/DesktopServices.h"

namespace pictrove {
class DefaultsStore;
}

namespace pictrove::DesktopLoader {

// What the desktop's services keep of the application.
struct Keeping {
  // Where a recording's frame source keeps what the desktop hands it for
  // the next one (a ScreenCast restore token); used on the GUI thread only.
  DefaultsStore& settings;
  // The autostart folder, and the program it starts at login.
  std::filesystem::path autostart;
  std::filesystem::path program;
};

// Made once the application (and Qt's platform plugin, `choice.qtPlatform()`)
// is up.
std::variant<std::unique_ptr<DesktopServices>, std::string> connect(const DesktopChoice& choice,
                                                                    const Environment& environment, Keeping keeping);

}  // namespace pictrove::DesktopLoader
