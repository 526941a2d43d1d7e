#pragma once
#include <filesystem>
#include <system_error>

#include <QByteArray>

namespace pictrove::NewFile {

// Writes a file that must not exist yet. The bytes go to a hidden file beside
// the target and are moved into place without replacing anything, so a failed
// write never leaves a partial file under the target's name. An existing name
// (a dangling link included) fails with file_exists. The folder must exist.
std::error_code write(const std::filesystem::path& path, const QByteArray& bytes);

}  // namespace pictrove::NewFile
