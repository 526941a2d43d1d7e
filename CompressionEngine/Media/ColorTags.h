#pragma once
#include <string>

namespace pictrove::engine {

// The colour description of a video track, spelled as CoreMedia spells it
// ("ITU_R_709_2", "SMPTE_ST_2084_PQ", ...) so stored records read alike on
// every system.
struct ColorTags {
  std::string primaries;
  std::string transferFunction;
  std::string matrix;

  // ITU-R BT.709 for all three.
  static const ColorTags& sdr() {
    static const ColorTags tags{"ITU_R_709_2", "ITU_R_709_2", "ITU_R_709_2"};
    return tags;
  }

  friend bool operator==(const ColorTags&, const ColorTags&) = default;
};

}  // namespace pictrove::engine
