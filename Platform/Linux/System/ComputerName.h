#pragma once
#include <filesystem>
#include <string>

namespace pictrove {

// The name people gave this computer: PRETTY_HOSTNAME of the machine-info
// file, else the host name, else "Computer".
std::string computerName(const std::filesystem::path& machineInfo = "/etc/machine-info");

}  // namespace pictrove
