/*
 * Tells an information list that is no JSON object (nullopt) from one whose key is missing or
 * empty (an empty list).
 */
#include "Unused/ContainerEntitlements.h"

namespace pictrove {

std::optional<std::vector<std::string>> InfoListEntitlements::identifiers() const {
  if (!infoList_.is_object()) return std::nullopt;
  std::string container;
  if (!json::field(infoList_, containerKey, container) || container.empty()) return std::vector<std::string>{};
  return std::vector<std::string>{container};
}

}  // namespace pictrove
