#pragma once
#include <span>
#include <string_view>

#include "Core/AI/AIAction.h"
#include "Core/Base/EnumTable.h"

namespace pictrove {

// The on-device providers, in the order the router tries them.
enum class AIProviderID { vision, speech, translation };

template <>
struct EnumTraits<AIProviderID> {
  static constexpr std::array cases{EnumCase{AIProviderID::vision, "vision"},
                                    EnumCase{AIProviderID::speech, "speech"},
                                    EnumCase{AIProviderID::translation, "translation"}};
};

std::string_view title(AIProviderID provider);

// The capabilities the provider performs; each belongs to exactly one provider.
std::span<const AIAction> actions(AIProviderID provider);

}  // namespace pictrove
