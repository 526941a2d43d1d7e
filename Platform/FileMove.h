#pragma once
#include <filesystem>
#include <system_error>

namespace pictrove::FileMove {

// Moves a file to a name that must be free: a rename that replaces nothing on
// one file system, a copy and a removal across two.
std::error_code withoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace pictrove::FileMove
