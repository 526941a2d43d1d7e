#pragma once
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <variant>

namespace pictrove::engine::FileSize {

// The size of the item at `path` in bytes, or the system's error.
std::variant<std::int64_t, std::error_code> of(const std::filesystem::path& path);

}  // namespace pictrove::engine::FileSize
