#pragma once
#include <optional>
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// How a still before-and-after image places its two panels.
enum class PairArrangement { automatic, sideBySide, stacked };

template <>
struct EnumTraits<PairArrangement> {
  static constexpr std::array cases{EnumCase{PairArrangement::automatic, "automatic"},
                                    EnumCase{PairArrangement::sideBySide, "sideBySide"},
                                    EnumCase{PairArrangement::stacked, "stacked"}};
};

constexpr std::string_view title(PairArrangement arrangement) {
  switch (arrangement) {
    case PairArrangement::automatic: return "Automatic";
    case PairArrangement::sideBySide: return "Side by side";
    case PairArrangement::stacked: return "Stacked";
  }
  return {};
}

// The word of the agent request language.
constexpr std::string_view argument(PairArrangement arrangement) {
  switch (arrangement) {
    case PairArrangement::automatic: return "auto";
    case PairArrangement::sideBySide: return "side";
    case PairArrangement::stacked: return "stacked";
  }
  return {};
}

// The arrangement an argument names, in any letter case.
std::optional<PairArrangement> arrangementForArgument(std::string_view word);

}  // namespace pictrove
