#pragma once
#include <span>
#include <string_view>

#include "Core/AI/AIAction.h"
#include "Core/Base/EnumTable.h"

namespace pictrove {

// The AI features the AI settings list as switches. Ask AI and Explain This
// Error have switches too but run elsewhere, so they are no cases here.
enum class AIFeature { copyText, autoRedact, smartNames, captions, translate, search };

template <>
struct EnumTraits<AIFeature> {
  static constexpr std::array cases{EnumCase{AIFeature::copyText, "copyText"},
                                    EnumCase{AIFeature::autoRedact, "autoRedact"},
                                    EnumCase{AIFeature::smartNames, "smartNames"},
                                    EnumCase{AIFeature::captions, "captions"},
                                    EnumCase{AIFeature::translate, "translate"},
                                    EnumCase{AIFeature::search, "search"}};
};

std::string_view title(AIFeature feature);
std::string_view detail(AIFeature feature);
// The capabilities the feature needs, in order.
std::span<const AIAction> actions(AIFeature feature);

}  // namespace pictrove
