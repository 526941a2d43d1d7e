#pragma once
// The one rule for folders only this user may use (the private temporary
// folder, the held captures, the history's copies, the agent link).
#include <filesystem>
#include <system_error>

namespace pictrove::PrivateDirectory {

// Makes the folder with mode 0700 (missing parents as usual), or checks the
// one that is there: a real folder, not a link, of this user. One that others
// may write into is refused, since they could have put anything in it; one
// they may only read or enter is closed to them (0700).
std::error_code ensure(const std::filesystem::path& path);

}  // namespace pictrove::PrivateDirectory
