/*
 * Looks a container up among the entitled identifiers by comparing whole strings, so a mere prefix
 * of one doesn't match.
 */
#include "Unused/CloudEntitlement.h"

#include <algorithm>

namespace pictrove::CloudEntitlement {

bool allows(std::string_view container, const ContainerEntitlements& entitlements) {
  if (container.empty()) return false;
  auto identifiers = entitlements.identifiers();
  return identifiers && std::find(identifiers->begin(), identifiers->end(), container) != identifiers->end();
}

}  // namespace pictrove::CloudEntitlement
