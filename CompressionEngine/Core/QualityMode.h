/*
 * Defines three quality levels, with a display title for each and a separate lowercase name in the
 * shared enum table. The using-declarations at the end put toString and fromString in the enum's
 * own namespace, where argument-dependent lookup can find them.
 */
#pragma once
#include <array>
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove::engine {

// How hard a quality goal squeezes.
enum class QualityMode { better, balanced, smaller };

constexpr std::string_view title(QualityMode mode) {
  switch (mode) {
    case QualityMode::better: return "Better quality";
    case QualityMode::balanced: return "Balanced";
    case QualityMode::smaller: return "Smaller file";
  }
  // Reached only by a value cast from outside the three cases, which gets an empty title.
  return {};
}

}  // namespace pictrove::engine

namespace pictrove {
template <>
struct EnumTraits<engine::QualityMode> {
  static constexpr std::array cases{EnumCase{engine::QualityMode::better, "better"},
                                    EnumCase{engine::QualityMode::balanced, "balanced"},
                                    EnumCase{engine::QualityMode::smaller, "smaller"}};
};
}  // namespace pictrove

namespace pictrove::engine {
using pictrove::fromString;
using pictrove::toString;
}  // namespace pictrove::engine
