#pragma once
// An AI engine as Anthropic with a key and consent, reached at a
// stand-in server through the provider's real host name, so certificate checks
// stay on.
#include <functional>
#include <memory>
#include <string>

#include <QTest>

#include "App/AI/AIController.h"
#include "SibraKit/SibraAI/AIKeyStore.h"
#include "SibraKit/SibraAI/HttpSender.h"
#include "tests/App/AppTestSupport.h"
#include "tests/SibraKit/SibraAI/StandInServer.h"

namespace pictrove {

// The provider's whole answer, as it sends it.
inline Json anthropicAnswer(const std::string& text) {
  return {{"status", 200}, {"body", Json({{"content", Json::array({{{"type", "text"}, {"text", text}}})}}).dump()}};
}

// Starts `server` with `script`, has `makeAIBackends` reach it and points
// the engine of `ai`, made with them, at it; call before the AI is first used.
inline void useStandInAnthropic(std::function<AIBackends()>& makeAIBackends, const std::function<AIController&()>& ai,
                                std::unique_ptr<sibra::test::StandInServer>& server, const Json& script) {
  server = std::make_unique<sibra::test::StandInServer>(script, true);
  ASSERT_GT(server->port(), 0);
  const int port = server->port();
  makeAIBackends = [port] {
    AIBackends backends = offlineAIBackends();
    backends.keys = std::make_shared<sibra::MemoryKeyStore>(
        std::map<sibra::CloudProvider, std::string>{{sibra::CloudProvider::anthropic, "sk-test"}});
    sibra::HttpSenderOptions options;
    options.caFile = sibra::test::StandInCertificate::shared().cert.string();
    options.connectTo.push_back("api.anthropic.com:443:127.0.0.1:" + std::to_string(port));
    options.useProxy = false;
    backends.environment.send = [sender = sibra::HttpSender(options)](const sibra::HttpRequest& request,
                                                                       sibra::Cancellation& cancellation) {
      return sender.send(request, cancellation);
    };
    return backends;
  };
  sibra::SibraAI& library = ai().sibraAI();
  const sibra::AIEngine engine = sibra::AIEngine::cloud(sibra::CloudProvider::anthropic);
  library.setEngine(engine);
  library.grantConsent(engine);
  bool loaded = false;
  library.refresh([&] { loaded = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 10000));
  ASSERT_EQ(library.route().kind, sibra::AIRoute::Kind::ready);
}

// The same for the fixture's model.
inline void useStandInAnthropic(ModelFixture& f, std::unique_ptr<sibra::test::StandInServer>& server,
                                const Json& script) {
  useStandInAnthropic(f.makeAIBackends, [&f]() -> AIController& { return f.model().ai(); }, server, script);
}

}  // namespace pictrove
