#pragma once
#include <span>

#include "Core/AI/AIProviderID.h"
#include "Core/AI/ProviderAvailability.h"

namespace pictrove {

// An on-device provider of AI capabilities.
class AIProvider {
 public:
  virtual ~AIProvider() = default;

  virtual AIProviderID id() const = 0;

  // Never fails. It may take a while (a provider may look for installed
  // language files), so callers that mind run it away from the UI thread and
  // keep the answer in their availability map.
  virtual ProviderAvailability availability() = 0;

  std::span<const AIAction> actions() const { return pictrove::actions(id()); }
};

}  // namespace pictrove
