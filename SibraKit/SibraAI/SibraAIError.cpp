/*
 * Turns each kind of failure into the sentence shown to the user. message() words the library's
 * own errors, and describe() extends that to passed-on errors and cancellation.
 */
#include "SibraKit/SibraAI/SibraAIError.h"

#include "Core/Base/Overloaded.h"

namespace sibra {

std::string SibraAIError::message() const {
  switch (kind) {
    case Kind::unavailable:
      return reason.message();
    case Kind::consentDeclined:
      return "Nothing was sent. " + engine.recipient().value_or("The provider") +
             " isn't allowed yet. Allow it in Settings, AI engine, or pick another engine.";
    case Kind::http:
      // These two statuses mean the key was refused, so the provider's text gives way to advice:
      // 401 gives "The provider rejected the key (401)." and where to check it, while 500 falls
      // through to the line below.
      if (status == 401 || status == 403)
        return "The provider rejected the key (" + std::to_string(status) + "). Check it in Settings, AI engine.";
      return "The provider answered " + std::to_string(status) + ": " + text;
    case Kind::commandFailed:
      return text;
    case Kind::off:
      return "Turn on an AI engine in Settings, AI engine.";
    case Kind::emptyAnswer:
      return "The AI sent an empty answer. Try again.";
    case Kind::notJSON:
      return "The AI's answer wasn't in the expected format. Try again.";
    case Kind::tooLong:
      return "The AI's answer was too long to show whole. This is its beginning.";
  }
  return {};
}

// The visitor needs a case per AIFailure type; a new alternative without one doesn't compile.
std::string describe(const AIFailure& failure) {
  return std::visit(pictrove::Overloaded{[](const SibraAIError& e) { return e.message(); },
                                         [](const PassedError& e) { return e.description; },
                                         [](const Cancelled&) { return std::string("The request was stopped."); }},
                    failure);
}

}  // namespace sibra
