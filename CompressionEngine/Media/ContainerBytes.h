#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

namespace pictrove::engine::ContainerBytes {

// The bytes of a media file that hold no stream's packets (its index and
// headers): the file's size less every packet read from it. Nothing when
// the file can't be read as media.
std::optional<std::int64_t> of(const std::filesystem::path& file);

}  // namespace pictrove::engine::ContainerBytes
