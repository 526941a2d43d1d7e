#pragma once
// The library's errors, one sentence each, and what a failed request carries:
// one of them, an error of the transport or the file system passed through
// with its own description, or the request's cancellation.
#include <string>
#include <variant>

#include "SibraKit/SibraAI/AIEngine.h"
#include "SibraKit/SibraAI/AIUnavailableReason.h"

namespace sibra {

struct SibraAIError {
  enum class Kind { unavailable, consentDeclined, http, commandFailed, off, emptyAnswer, notJSON, tooLong };
  Kind kind = Kind::off;
  AIUnavailableReason reason;  // unavailable
  AIEngine engine;             // consentDeclined
  long status = 0;             // http
  std::string text;            // http's message, commandFailed's sentence

  static SibraAIError unavailable(AIUnavailableReason r) { return {Kind::unavailable, std::move(r), {}, 0, {}}; }
  static SibraAIError consentDeclined(AIEngine e) { return {Kind::consentDeclined, {}, e, 0, {}}; }
  static SibraAIError http(long status, std::string message) {
    return {Kind::http, {}, {}, status, std::move(message)};
  }
  static SibraAIError commandFailed(std::string text) { return {Kind::commandFailed, {}, {}, 0, std::move(text)}; }
  static SibraAIError of(Kind kind) { return {kind, {}, {}, 0, {}}; }

  std::string message() const;

  friend bool operator==(const SibraAIError&, const SibraAIError&) = default;
};

// A failure of the transport, the file system or a launch, in its own words.
struct PassedError {
  std::string description;
  friend bool operator==(const PassedError&, const PassedError&) = default;
};

// The request was cancelled by its caller.
struct Cancelled {
  friend bool operator==(Cancelled, Cancelled) = default;
};

using AIFailure = std::variant<SibraAIError, PassedError, Cancelled>;

std::string describe(const AIFailure& failure);

// A value or the failure that stopped it.
template <class T>
using AIOutcome = std::variant<T, AIFailure>;

}  // namespace sibra
