#pragma once
// A fragmented MP4 whose writing stopped mid-fragment (a full disk, a failed
// write) ends in half a fragment that players stumble on. This cuts the file
// back to its last whole fragment.
#include <filesystem>
#include <system_error>

namespace pictrove::WholeFragments {

// Truncates `file` after its last complete top-level box, a movie fragment
// counting only with its media data. A file already whole is left alone.
std::error_code keep(const std::filesystem::path& file);

}  // namespace pictrove::WholeFragments
