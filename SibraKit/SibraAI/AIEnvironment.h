#pragma once
// The functions through which the facade reaches the engines and the network:
// the real ones in the application, others under test. The blocking ones run
// on a worker thread of the facade's and stop when their cancellation fires.
#include <functional>
#include <string>

#include "SibraKit/SibraAI/AIRequest.h"
#include "SibraKit/SibraAI/AIUnavailableReason.h"
#include "SibraKit/SibraAI/Cancellation.h"
#include "SibraKit/SibraAI/CommandLineAITool.h"
#include "SibraKit/SibraAI/HttpRequest.h"
#include "SibraKit/SibraAI/SibraAIError.h"

namespace sibra {

struct AIEnvironment {
  // The local model's readiness, answered at once.
  std::function<AIAvailability()> localAvailability;
  // Whether that is known yet (right after a start it isn't), and the first
  // answer, waited for on a worker thread; both may be empty.
  std::function<bool()> localAvailabilityKnown;
  std::function<AIAvailability()> settledLocalAvailability;
  // Streams the local model's answer, a piece at a time (what came since the
  // last one); stops soon after its cancellation fires.
  std::function<AIOutcome<std::monostate>(const AIRequest&, Cancellation&,
                                          const std::function<void(const std::string&)>&)>
      local;
  std::function<AIOutcome<HttpResponse>(const HttpRequest&, Cancellation&)> send;
  std::function<AIAvailability(CommandLineAITool)> commandLineAvailability;
  std::function<AIOutcome<std::string>(CommandLineAITool, const AIRequest&, Cancellation&)> commandLine;
  bool offersCommandLine = true;
  // Registers a function called (on any thread) when an availability may
  // have changed; may be empty.
  std::function<void(std::function<void()>)> watchAvailability;

  // The real engines; the local model at `localAddress`.
  static AIEnvironment live(const std::string& localAddress);
};

}  // namespace sibra
