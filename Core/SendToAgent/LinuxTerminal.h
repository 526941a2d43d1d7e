#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// The terminal programs a command can be opened in on this desktop, in the
// order they are tried: the system's chosen terminal first. The raw value is
// the program's name.
enum class LinuxTerminal { xTerminalEmulator, gnomeTerminal, konsole };

template <>
struct EnumTraits<LinuxTerminal> {
  static constexpr std::array cases{EnumCase{LinuxTerminal::xTerminalEmulator, "x-terminal-emulator"},
                                    EnumCase{LinuxTerminal::gnomeTerminal, "gnome-terminal"},
                                    EnumCase{LinuxTerminal::konsole, "konsole"}};
};

}  // namespace pictrove
