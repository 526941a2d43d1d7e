#pragma once
// The system's name and version as /etc/os-release gives them.
#include <string>
#include <string_view>

namespace pictrove::OsRelease {

// PRETTY_NAME; else NAME and VERSION joined by a space; else "Linux".
std::string name(std::string_view osRelease);

}  // namespace pictrove::OsRelease
