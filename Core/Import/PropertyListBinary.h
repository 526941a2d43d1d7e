#pragma once
// The binary form of property lists ("bplist00"), the form keyed archives
// and most preference files take.
#include <cstdint>
#include <optional>
#include <span>

#include "Core/Import/PropertyList.h"

namespace pictrove::PropertyListBinary {

// Every offset, count and reference is checked against the data; reference
// cycles, nesting deeper than 512 and values that would expand past a million
// objects or 64 MB give nullopt.
std::optional<PropertyList> parse(std::span<const std::uint8_t> data);

}  // namespace pictrove::PropertyListBinary
