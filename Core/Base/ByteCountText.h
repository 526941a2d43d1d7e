#pragma once
// A file size for people: decimal units, the unit picked by the size, no
// exact byte count ("25 MB", "31.4 MB", "0 bytes"). English source text.
#include <cstdint>
#include <string>

namespace pictrove::ByteCountText {

std::string file(std::int64_t bytes);

}  // namespace pictrove::ByteCountText
