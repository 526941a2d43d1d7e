#pragma once
#include <string_view>

#include "Unused/ContainerEntitlements.h"

namespace pictrove::CloudEntitlement {

// Whether the application may use `container`: never for an empty identifier
// (the source is not asked), false when the source has no answer, otherwise
// whether its identifiers hold exactly this one.
bool allows(std::string_view container, const ContainerEntitlements& entitlements);

}  // namespace pictrove::CloudEntitlement
