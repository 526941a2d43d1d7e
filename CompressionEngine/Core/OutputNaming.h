#pragma once
// Default names of compressed files, apart from the application's unique-name
// rules.
#include <string>
#include <string_view>

namespace pictrove::engine::OutputNaming {

// "Holiday.mov" → "Holiday compressed.mp4"; "Video compressed.mp4" when no
// base name is left.
std::string fileName(std::string_view original);

// The original's base name, or `fallback` when nothing is left of it.
std::string baseName(std::string_view original, std::string_view fallback);

}  // namespace pictrove::engine::OutputNaming
