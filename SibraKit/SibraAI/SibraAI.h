#pragma once
// The one object through which an application uses the AI engines: the
// engine choice and consents (kept in the defaults), the saved keys, the
// route of every request, the consent question, and the answer as a stream.
// Lives on the main thread; key-store calls run on a lane and engine work on
// the shared pool (Background), owned by this object, and report back there.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "Core/Base/DefaultsStore.h"
#include "SibraKit/SibraAI/AIEngine.h"
#include "SibraKit/SibraAI/AIEnvironment.h"
#include "SibraKit/SibraAI/AIKeyCheck.h"
#include "SibraKit/SibraAI/AIKeyStore.h"
#include "SibraKit/SibraAI/AIRequest.h"
#include "SibraKit/SibraAI/AIRoute.h"
#include "SibraKit/SibraAI/AIStream.h"

namespace sibra {

class SibraAI final : public QObject {
  Q_OBJECT

 public:
  // The host's own consent question: answers through `reply`, once.
  using ConsentHandler = std::function<void(const AIEngine&, std::function<void(bool)> reply)>;

  SibraAI(std::string appName, std::string sends, pictrove::DefaultsStore& defaults, std::shared_ptr<AIKeyStore> keys,
          AIEnvironment environment, QObject* parent = nullptr);
  ~SibraAI() override;

  const std::string& appName() const { return appName_; }
  const std::string& sends() const { return sends_; }
  const AIEnvironment& environment() const { return environment_; }

  const AIEngine& engine() const { return engine_; }
  void setEngine(const AIEngine& engine);
  bool isOn() const { return !engine_.isOff(); }
  std::vector<AIEngine> engines() const { return AIEngine::all(environment_.offersCommandLine); }

  const std::set<AIEngine>& consented() const { return consented_; }
  void grantConsent(const AIEngine& engine);
  void revokeConsent(const AIEngine& engine);
  std::string consentMessage(const AIEngine& engine) const;

  const std::optional<AIEngine>& pendingConsent() const { return pendingConsent_; }
  ConsentHandler askConsent;
  // Asks for the chosen engine's consent if it still needs it; `done` gets
  // whether the engine may run.
  void askForConsent(std::function<void(bool)> done = {});
  void resolveConsent(bool allowed);

  bool syncsKeys() const { return syncsKeys_; }
  void setSyncsKeys(bool syncs);

  AIAvailability availability(const AIEngine& engine) const;
  AIRoute route() const;
  // Whether `route` is only a guess yet: the local model is chosen and its
  // first probe hasn't answered. A request made now waits for that answer.
  bool routeSettling() const;

  // Starts a request; see AIStream.
  std::unique_ptr<AIStream> stream(const AIRequest& request);
  // The whole answer through `done`: the last element, or the failure (a
  // cancelled request gives the cancellation, never a fragment).
  std::unique_ptr<AIStream> respond(const AIRequest& request, std::function<void(AIOutcome<std::string>)> done);

  std::string model(CloudProvider provider) const;
  std::string customModel(CloudProvider provider) const;
  void setModel(const std::string& model, CloudProvider provider);

  // Known providers with a saved key and where each lives, as last loaded.
  const std::map<CloudProvider, AIKeyStorage>& savedKeys() const { return savedKeys_; }
  // The key-store calls run off the main thread, one after another; their
  // answers come back on it.
  void saveKey(const std::string& key, CloudProvider provider, std::function<void(AIKeyStorage)> done = {});
  void removeKey(CloudProvider provider, std::function<void()> done = {});
  void testKey(CloudProvider provider, std::function<void(AIKeyCheck)> done);
  void refresh(std::function<void()> done = {});

 Q_SIGNALS:
  void engineChanged();
  void consentedChanged();
  void savedKeysChanged();
  void pendingConsentChanged();
  void syncsKeysChanged();
  // Something the route depends on may have changed.
  void routeChanged();

 private:
  void saveConsent();
  void ask(const AIEngine& engine, std::function<void(bool)> reply);
  void run(const AIEngine& engine, const AIRequest& request, QPointer<AIStream> stream, CancellationPtr cancellation);
  // Goes on with a request as `r` says.
  void follow(const AIRoute& r, const AIRequest& request, QPointer<AIStream> stream, CancellationPtr cancellation);
  // The desktop's key store, one call at a time: a locked keyring holds up
  // only this lane.
  static constexpr const char* keyLane = "AI keys";
  // Runs `work` on the key lane, then `then` with its result here.
  template <class Result>
  void onKeyThread(std::function<Result()> work, std::function<void(Result)> then);

  std::string appName_, sends_;
  pictrove::DefaultsStore& defaults_;
  std::shared_ptr<AIKeyStore> keys_;
  AIEnvironment environment_;
  AIEngine engine_;
  std::set<AIEngine> consented_;
  std::map<CloudProvider, AIKeyStorage> savedKeys_;
  std::optional<AIEngine> pendingConsent_;
  std::function<void(bool)> waitingQuestion_;
  bool syncsKeys_ = true;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sibra
