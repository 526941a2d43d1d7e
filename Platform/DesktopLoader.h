#pragma once
// The one place a desktop session's backend is made: the class for the
// chosen session type, or the sentence why there is none.
#include <memory>
#include <string>
#include <variant>

#include "Platform/DesktopBackend.h"

namespace pictrove::DesktopLoader {

// Made once the application (and Qt's platform plugin, `choice.qtPlatform()`)
// is up.
std::variant<std::unique_ptr<DesktopBackend>, std::string> connect(const DesktopChoice& choice,
                                                                   const Environment& environment);

}  // namespace pictrove::DesktopLoader
