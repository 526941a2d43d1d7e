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

}  // namespace pictrove::DesktopEntry
