#pragma once
// Why an engine can't run now, each with the sentence that says what to do,
// and an engine's readiness.
#include <optional>
#include <string>
#include <variant>

#include "SibraKit/SibraAI/CloudProvider.h"
#include "SibraKit/SibraAI/CommandLineAITool.h"

namespace sibra {

struct AIUnavailableReason {
  enum class Kind {
    noKey,
    notInstalled,
    notSignedIn,
    other,
    appleIntelligenceOff,  // the local model's server doesn't answer
    deviceNotEligible,
    modelNotReady,  // the server answers but offers no model
    needsNewerSystem,
    sandboxed,
  };
  Kind kind = Kind::other;
  std::variant<std::monostate, CloudProvider, CommandLineAITool, std::string> payload;

  static AIUnavailableReason noKey(CloudProvider p) { return {Kind::noKey, p}; }
  static AIUnavailableReason notInstalled(CommandLineAITool t) { return {Kind::notInstalled, t}; }
  static AIUnavailableReason notSignedIn(CommandLineAITool t) { return {Kind::notSignedIn, t}; }
  static AIUnavailableReason other(std::string text) { return {Kind::other, std::move(text)}; }
  static AIUnavailableReason of(Kind kind) { return {kind, std::monostate{}}; }
  // The local model's server doesn't answer at `address`.
  static AIUnavailableReason localServerDown(std::string address) {
    return {Kind::appleIntelligenceOff, std::move(address)};
  }

  std::string message() const;

  friend bool operator==(const AIUnavailableReason&, const AIUnavailableReason&) = default;
};

// Available, or unavailable for a reason.
struct AIAvailability {
  std::optional<AIUnavailableReason> reason;

  static AIAvailability available() { return {}; }
  static AIAvailability unavailable(AIUnavailableReason r) { return {std::move(r)}; }
  bool isAvailable() const { return !reason; }

  friend bool operator==(const AIAvailability&, const AIAvailability&) = default;
};

}  // namespace sibra
