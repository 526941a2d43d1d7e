/*
 * Ties each macOS terminal application to its text forms: the string in its enum table, its title
 * and its bundle identifier.
 */
#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// The terminal application a destination's command runs in.
enum class TerminalApp { terminal, iTerm };

template <>
struct EnumTraits<TerminalApp> {
  static constexpr std::array cases{EnumCase{TerminalApp::terminal, "terminal"}, EnumCase{TerminalApp::iTerm, "iTerm"}};
};

// Any enumerator other than terminal gets iTerm's text, here and in bundleIdentifier.
constexpr std::string_view title(TerminalApp app) { return app == TerminalApp::terminal ? "Terminal" : "iTerm"; }

constexpr std::string_view bundleIdentifier(TerminalApp app) {
  return app == TerminalApp::terminal ? "com.apple.Terminal" : "com.googlecode.iterm2";
}

}  // namespace pictrove
