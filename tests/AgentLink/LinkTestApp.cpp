// A stand-in for the application in a bundle of its own: it runs the real
// agent server and answers every request with what it received, so the
// helpers can be tested against it without a display. A history search for
// "hang" is never answered; one for "huge" is answered past the helpers' cap.
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <QCoreApplication>

#include "App/Agents/AgentServer.h"
#include "Core/Agents/AgentApprovalPolicy.h"
#include "Core/Base/Json.h"

using namespace pictrove;

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  AgentServer server;
  std::vector<std::function<void(AgentWireResponse)>> held;
  server.setHandler([&held](const AgentWireRequest& request, const std::optional<AgentCaller>& caller,
                            std::function<void(AgentWireResponse)> reply) {
    if (request.arguments.size() > 2 && request.arguments[2] == "hang") return held.push_back(std::move(reply));
    if (request.arguments.size() > 2 && request.arguments[2] == "huge")
      return reply({true, AgentExitCode::ok, std::string(AgentWireResponse::maxBytes, 'w')});
    Json echo = Json::object();
    echo["caller"] = caller ? Json(caller->name) : Json(nullptr);
    echo["mayBeRemembered"] = caller && AgentApprovalPolicy::mayRemember(*caller);
    echo["words"] = request.arguments;
    echo["workingDirectory"] = request.workingDirectory;
    echo["channel"] = std::string(toString(request.channel));
    echo["client"] = request.client;
    reply({true, AgentExitCode::ok, json::dump(echo)});
  });
  // With --off the application runs with its link stopped.
  if (argc > 1 && std::strcmp(argv[1], "--off") == 0) {
    server.stop();
  } else {
    server.start();
    if (auto problem = server.problem()) {
      std::fprintf(stderr, "%s\n", problem->c_str());
      return 1;
    }
  }
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  return QCoreApplication::exec();
}
