/*
 * Words the sentence shown for each reason an engine can't run. The kind decides which payload
 * type is read, so the two must fit together as the header's factory functions pair them.
 */
#include "SibraKit/SibraAI/AIUnavailableReason.h"

#include "SibraKit/SibraAI/LocalModel.h"

namespace sibra {

// `std::get` throws when the payload has another type, so noKey needs a provider, notInstalled and
// notSignedIn a tool, and other a text. A reason of these kinds made with `of` carries no payload
// and would throw here.
std::string AIUnavailableReason::message() const {
  switch (kind) {
    case Kind::noKey:
      return "Add your " + std::string(title(std::get<CloudProvider>(payload))) + " key in Settings, AI engine.";
    case Kind::notInstalled: {
      auto t = std::get<CommandLineAITool>(payload);
      return std::string(title(t)) + " isn't installed. Install the " + std::string(binary(t)) +
             " command, then try again.";
    }
    case Kind::notSignedIn: {
      auto t = std::get<CommandLineAITool>(payload);
      // Claude Code signs in through a command typed inside it, so running it once isn't enough of
      // a hint.
      if (t == CommandLineAITool::claudeCode) return "Claude Code isn't signed in. Run claude and /login.";
      return std::string(title(t)) + " is installed but signed out. Run " + std::string(binary(t)) +
             " once in a terminal to sign in.";
    }
    case Kind::other:
      return std::get<std::string>(payload);
    // Read with `get_if` because the address is optional here: `localServerDown` supplies one,
    // while `of` leaves the payload empty and the default address is named instead.
    case Kind::appleIntelligenceOff: {
      // The program to start and where it must answer, so the person knows what to do.
      const auto* address = std::get_if<std::string>(&payload);
      return "The local model isn't running on this computer. Start its server (ollama serve) so that it answers "
             "at " + (address ? *address : std::string(LocalModel::defaultAddress)) +
             ", or pick another engine in Settings, AI engine.";
    }
    case Kind::deviceNotEligible:
      return "This computer can't run the local model. Pick another engine in Settings, AI engine.";
    case Kind::modelNotReady:
      return "The local model is still getting ready on this computer. Try again in a while.";
    case Kind::needsNewerSystem:
      return "The local model needs a newer version of its server. Pick another engine in Settings, AI engine.";
    case Kind::sandboxed:
      return "This version of the app can't run command line tools. Pick another engine in Settings, AI engine.";
  }
  // Reached only by a value outside the enum, since each kind returns above.
  return {};
}

}  // namespace sibra
