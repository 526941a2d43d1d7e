#pragma once
#include <map>
#include <string>

#include "Core/AI/AIProviderID.h"
#include "Core/AI/ProviderUnavailableReason.h"

namespace pictrove {

// What a provider last reported about itself.
struct ProviderAvailability {
  enum class Kind { unavailable, available, needsDownload };

  Kind kind = Kind::unavailable;
  ProviderUnavailableReason reason;  // read only when unavailable

  static ProviderAvailability unavailable(ProviderUnavailableReason why) { return {Kind::unavailable, std::move(why)}; }
  static ProviderAvailability available() { return {Kind::available, {}}; }
  static ProviderAvailability needsDownload() { return {Kind::needsDownload, {}}; }

  bool isUsable() const { return kind != Kind::unavailable; }
  std::string message() const;

  friend bool operator==(const ProviderAvailability& a, const ProviderAvailability& b) {
    return a.kind == b.kind && (a.kind != Kind::unavailable || a.reason == b.reason);
  }
};

// The latest answers of the providers; a provider without an entry is not usable.
using ProviderAvailabilityMap = std::map<AIProviderID, ProviderAvailability>;

}  // namespace pictrove
