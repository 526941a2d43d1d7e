#pragma once
// Lines of a freedesktop desktop entry, with its quoting rules.
#include <optional>
#include <string>
#include <string_view>

namespace pictrove::DesktopEntry {

// One argument of an Exec key, as the file must hold it: in double quotes,
// with `"`, `` ` ``, `$` and `\` escaped, "%" doubled, and then the backslashes
// doubled again for the file's string escapes. Nothing when the argument holds
// a control character, which no Exec line can carry.
std::optional<std::string> execArgument(std::string_view argument);

// The program at the start of an Exec key. GLib looks for the program before
// it undoes "%%", so a path with "%" would never start there; env, found
// anywhere, runs it instead.
std::optional<std::string> execProgram(std::string_view program);

// The "[Desktop Entry]" group's lines every entry of ours starts with, for
// `exec` made by `execProgram`.
std::string applicationLines(std::string_view exec);

}  // namespace pictrove::DesktopEntry
