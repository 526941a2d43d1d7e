#pragma once
// Reads a small regular file whole: a FIFO, a device or a file past the cap
// gives none at once instead of hanging or filling memory.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace pictrove::SmallFile {

std::optional<std::string> read(const std::filesystem::path& file, std::size_t cap);

}  // namespace pictrove::SmallFile
