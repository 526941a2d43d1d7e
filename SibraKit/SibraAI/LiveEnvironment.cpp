/*
 * Wires the environment's function slots to the real engines: the local model server, HTTP
 * requests and command line tools. One `LocalModel::Availability` is shared by the local closures,
 * so the readiness shown, the model used and the change listener all rest on the same last probe.
 * It lives until the last closure holding it is gone, and its end cancels a probe still running.
 */
#include "SibraKit/SibraAI/AIEnvironment.h"
#include "SibraKit/SibraAI/CommandLineRun.h"
#include "SibraKit/SibraAI/HttpSender.h"
#include "SibraKit/SibraAI/LocalModel.h"

namespace sibra {

AIEnvironment AIEnvironment::live(const std::string& localAddress) {
  auto local = std::make_shared<LocalModel::Availability>(localAddress);
  AIEnvironment e;
  e.localAvailability = [local] { return local->current(); };
  e.localAvailabilityKnown = [local] { return local->known(); };
  e.settledLocalAvailability = [local] { return local->settled(); };
  e.local = [local](const AIRequest& request, Cancellation& cancellation,
                    const std::function<void(const std::string&)>& piece) {
    // The last probe's model saves asking the server for its list; it is empty until a probe has
    // found one, and then `stream` asks.
    return LocalModel::stream(local->address(), request, cancellation, piece, local->model());
  };
  e.send = [](const HttpRequest& request, Cancellation& cancellation) { return HttpSender().send(request, cancellation); };
  e.commandLineAvailability = [](CommandLineAITool tool) {
    return CommandLineAI::availability(tool, CommandLineAI::Files::live());
  };
  e.commandLine = [](CommandLineAITool tool, const AIRequest& request, Cancellation& cancellation) {
    return CommandLineRun::respond(tool, request, cancellation);
  };
  // Decided once, when the environment is made, unlike the availability above, which is asked anew
  // at each call.
  e.offersCommandLine = !CommandLineAI::isSandboxed(CommandLineAI::Files::live());
  e.watchAvailability = [local](std::function<void()> changed) { local->setOnChange(std::move(changed)); };
  return e;
}

}  // namespace sibra
