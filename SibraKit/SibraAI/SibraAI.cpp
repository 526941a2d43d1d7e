/*
 * Keeps the engine choice, the consents and the list of saved keys in memory, and carries a
 * request from its route to an engine and back. A request passes from stream() to follow(), which
 * asks for consent if the route needs it, and then to run(), which puts the engine's work on the
 * shared pool. Answers return through the stream's feed and queued calls on the main thread, so
 * background work is given copies and shared pointers, not this object's members. Saving or
 * removing a key ends in refresh(), which reloads savedKeys_; availability() and therefore route()
 * read that map.
 */
#include "SibraKit/SibraAI/SibraAI.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "Background/Background.h"
#include "Core/Base/Unicode.h"
#include "SibraKit/SibraAI/CloudRequest.h"

namespace sibra {

namespace {

constexpr const char* engineKey = "sibraAI.engine";
constexpr const char* consentKey = "sibraAI.consent";
constexpr const char* syncKeysKey = "sibraAI.syncKeys";

// One defaults entry per provider, so a model typed for one provider is still there after a switch
// to another and back.
std::string modelKey(CloudProvider p) { return "sibraAI.model." + std::string(id(p)); }

// Runs `action` on the main thread, after whatever is already queued there.
void onMainThread(std::function<void()> action) {
  // Queued even when the caller is on the main thread, so the action runs after the current call
  // has returned. The receiver is the application object, not a stream or a SibraAI, so an action
  // must check for itself that its target still lives.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

}  // namespace

// Holds `defaults` by reference, so the store must outlive this object. A stored engine that
// doesn't parse is skipped and engine_ keeps its default value.
SibraAI::SibraAI(std::string appName, std::string sends, pictrove::DefaultsStore& defaults,
                 std::shared_ptr<AIKeyStore> keys, AIEnvironment environment, QObject* parent)
    : QObject(parent),
      appName_(std::move(appName)),
      sends_(std::move(sends)),
      defaults_(defaults),
      keys_(std::move(keys)),
      environment_(std::move(environment)) {
  if (auto stored = defaults_.stringValue(engineKey))
    if (auto parsed = AIEngine::parse(*stored)) engine_ = *parsed;
  // Entries that aren't text or don't parse are left out of consented_, and so disappear from the
  // defaults at the next saveConsent().
  if (auto list = defaults_.value(consentKey); list && list->is_array())
    for (const auto& item : *list)
      if (item.is_string())
        if (auto parsed = AIEngine::parse(item.get<std::string>())) consented_.insert(*parsed);
  syncsKeys_ = defaults_.boolValue(syncKeysKey).value_or(true);
  if (environment_.watchAvailability) {
    // The environment may keep this callback longer than the object lives, so it holds two weak
    // references. They are looked at in the queued action, not on the thread that reports the
    // change.
    environment_.watchAvailability([alive = std::weak_ptr<bool>(alive_), self = QPointer<SibraAI>(this)] {
      onMainThread([alive, self] {
        if (!alive.expired() && self) Q_EMIT self->routeChanged();
      });
    });
  }
  // The answer comes later: until then savedKeys_ is empty and a cloud engine counts as having no
  // key. routeChanged tells listeners when that turns out to be wrong.
  refresh();
}

// The key lane's work holds the key store itself and ends on its own.
SibraAI::~SibraAI() { alive_.reset(); }

// `work` runs off the main thread and must not touch members, which is why the callers copy keys_
// into it; `then` runs back here and may use them. Result can't be void, because it is passed on
// to `then` as an argument.
template <class Result>
void SibraAI::onKeyThread(std::function<Result()> work, std::function<void(Result)> then) {
  pictrove::Background::run(pictrove::Background::lane(keyLane), this, std::move(work),
                            [then = std::move(then)](Result result) {
                              if (then) then(std::move(result));
                            });
}

void SibraAI::setEngine(const AIEngine& engine) {
  // Compared before engine_ is overwritten. Choosing the same engine again still writes the
  // defaults but sends no signal, so the settings section doesn't throw away a half-typed key.
  const bool changed = !(engine == engine_);
  engine_ = engine;
  defaults_.setValue(engineKey, engine.rawValue());
  if (changed) {
    // Sent after engine_ is updated, because the slots read engine() and route() again instead of
    // getting values with the signal.
    Q_EMIT engineChanged();
    Q_EMIT routeChanged();
  }
}

void SibraAI::grantConsent(const AIEngine& engine) {
  // insert() reports false for a consent already held: the list is written once more, but nothing
  // changed for listeners.
  if (!consented_.insert(engine).second) return saveConsent();
  saveConsent();
  Q_EMIT consentedChanged();
  Q_EMIT routeChanged();
}

void SibraAI::revokeConsent(const AIEngine& engine) {
  // erase() gives 1 if the consent was held and 0 if not, and the signals follow that count.
  const bool removed = consented_.erase(engine) > 0;
  saveConsent();
  if (removed) {
    Q_EMIT consentedChanged();
    Q_EMIT routeChanged();
  }
}

void SibraAI::saveConsent() {
  // The whole list is written each time; withdrawing the last consent stores an empty array.
  pictrove::Json list = pictrove::Json::array();
  for (const AIEngine& e : consented_) list.push_back(e.rawValue());  // sorted by raw value
  defaults_.setValue(consentKey, list);
}

// Builds the text the user agrees to, so it must name who receives the data. With the app name
// "Notes" and sends "your text", a cloud engine's message starts "Notes sends your text to",
// followed by the company and its host. An engine that is neither cloud nor a command line tool
// gets the local sentence.
std::string SibraAI::consentMessage(const AIEngine& engine) const {
  if (auto p = engine.cloudProvider()) {
    const std::string c(company(*p));
    return appName_ + " sends " + sends_ + " to " + c + " (" + std::string(host(*p)) +
           ") with your own API key, only when you use an AI feature. It goes straight from this device to " + c +
           "; Lumvik never sees it, and " + c + "'s privacy policy applies. You can withdraw this in Settings, AI engine.";
  }
  if (auto t = engine.commandLineTool()) {
    const std::string name(title(*t));
    return appName_ + " runs " + name + " on this computer, read-only, which sends " + sends_ + " to " +
           std::string(company(*t)) + " under your own " + name +
           " sign-in, only when you use an AI feature. Lumvik never sees it. You can withdraw this in Settings, AI engine.";
  }
  return "The local model runs on this device. Nothing is sent anywhere.";
}

// With a host handler installed the question goes straight to it and pendingConsent_ stays empty.
// Otherwise the reply waits here until resolveConsent() is called, and listeners learn of it by
// signal.
void SibraAI::ask(const AIEngine& engine, std::function<void(bool)> reply) {
  if (askConsent) {
    askConsent(engine, std::move(reply));
    return;
  }
  resolveConsent(false);  // the newest question replaces a waiting one
  // Both members are set before the signal, since a listener such as the consent dialog reads
  // pendingConsent() inside its slot.
  waitingQuestion_ = std::move(reply);
  pendingConsent_ = engine;
  Q_EMIT pendingConsentChanged();
}

void SibraAI::resolveConsent(bool allowed) {
  if (!waitingQuestion_) return;
  // The reply is taken out before anyone is told, so a second answer arriving from a slot finds no
  // question and returns. That keeps it to one answer per question.
  auto question = std::move(waitingQuestion_);
  // A moved-from std::function may still hold something, so it is emptied explicitly; the test at
  // the top depends on it.
  waitingQuestion_ = nullptr;
  pendingConsent_.reset();
  Q_EMIT pendingConsentChanged();
  // Called last and from a local variable: a reply that asks a new question can fill
  // waitingQuestion_ without destroying the function that is running.
  question(allowed);
}

// Asks only when the route says consent is what's missing. Otherwise `done` is called before this
// returns, with a value that speaks of consent alone: an engine already allowed gives true even if
// its key is gone.
void SibraAI::askForConsent(std::function<void(bool)> done) {
  const AIRoute r = route();
  if (r.kind == AIRoute::Kind::needsConsent) {
    QPointer<SibraAI> self(this);
    // The engine is copied when the question is asked, so a yes is recorded for that engine even
    // if another was picked while the question was open.
    ask(r.engine, [self, engine = r.engine, done](bool allowed) {
      if (self && allowed) self->grantConsent(engine);
      if (done) done(allowed);
    });
    return;
  }
  const bool allowed = consented_.count(engine_) > 0 || !engine_.needsConsent();
  if (done) done(allowed);
}

void SibraAI::setSyncsKeys(bool syncs) {
  // Keys are never synchronised on this platform: the choice is kept for
  // the stored settings, and there is nothing to store again.
  const bool changed = syncs != syncsKeys_;
  syncsKeys_ = syncs;
  defaults_.setValue(syncKeysKey, syncs);
  if (changed) Q_EMIT syncsKeysChanged();
  refresh();
}

// For cloud engines this looks at savedKeys_, as last loaded, and not at the key store, so it
// doesn't wait for a locked keyring on the main thread.
AIAvailability SibraAI::availability(const AIEngine& engine) const {
  if (engine.isOff()) return AIAvailability::available();
  if (engine.isLocal())
    return environment_.localAvailability ? environment_.localAvailability()
                                          : AIAvailability::unavailable(AIUnavailableReason::of(
                                                AIUnavailableReason::Kind::appleIntelligenceOff));
  if (auto p = engine.cloudProvider())
    return savedKeys_.count(*p) ? AIAvailability::available()
                                : AIAvailability::unavailable(AIUnavailableReason::noKey(*p));
  // Off, local and cloud engines have returned above; the dereference relies on a command line
  // tool being what is left, so a new sort of engine needs its own branch before this line.
  return environment_.commandLineAvailability(*engine.commandLineTool());
}

// Worked out anew on each call from the choice, its availability and its consent. Nothing is
// cached, so a slot that calls it after a signal gets the present state.
AIRoute SibraAI::route() const { return AIRouting::route(engine_, availability(engine_), consented_.count(engine_) > 0); }

bool SibraAI::routeSettling() const {
  // Both hooks must be there: without one to ask whether the probe has answered and one to wait
  // for it, the route counts as settled.
  return engine_.isLocal() && environment_.localAvailabilityKnown && environment_.settledLocalAvailability &&
         !environment_.localAvailabilityKnown();
}

// The caller owns the returned stream, while the work holds just a QPointer to it. Deleting the
// handle therefore ends delivery without the work having to know.
std::unique_ptr<AIStream> SibraAI::stream(const AIRequest& request) {
  auto cancellation = std::make_shared<Cancellation>();
  auto handle = std::make_unique<AIStream>(cancellation);
  QPointer<AIStream> stream(handle.get());
  const AIRoute r = route();
  // Only an unavailable route is worth waiting on. A local model already reported as ready goes on
  // at once, even before the first probe has answered.
  if (r.kind == AIRoute::Kind::unavailable && routeSettling()) {
    // Just after a start the local model's readiness is only a guess: the
    // request waits for the first probe's answer instead.
    pictrove::Background::run(
        pictrove::Background::pool(), this, [settle = environment_.settledLocalAvailability] { settle(); },
        [this, request, stream, cancellation] {
          // The route is worked out again, because the probe may have changed it and the user may
          // have picked another engine during the wait. A request stopped meanwhile goes no
          // further.
          if (stream && !stream->isFinished()) follow(route(), request, stream, cancellation);
        });
    return handle;
  }
  follow(r, request, stream, cancellation);
  return handle;
}

void SibraAI::follow(const AIRoute& r, const AIRequest& request, QPointer<AIStream> stream,
                     CancellationPtr cancellation) {
  // Every outcome arrives after the caller had the chance to connect.
  auto fail = [stream](AIFailure failure) {
    // Queued because follow() can run inside stream(), before the caller holds the handle;
    // finishing directly would emit before anything is connected.
    onMainThread([stream, failure] {
      if (stream) stream->finish(failure);
    });
  };
  switch (r.kind) {
    case AIRoute::Kind::off:
      fail(SibraAIError::of(SibraAIError::Kind::off));
      break;
    case AIRoute::Kind::unavailable:
      // An unavailable route must carry its reason, which is read here without a test.
      fail(SibraAIError::unavailable(*r.reason));
      break;
    case AIRoute::Kind::ready:
      run(r.engine, request, stream, cancellation);
      break;
    case AIRoute::Kind::needsConsent: {
      QPointer<SibraAI> self(this);
      // The answer may come much later, when this object or the stream is gone, so both are held
      // weakly and the engine and request are copies.
      ask(r.engine, [self, stream, cancellation, request, engine = r.engine](bool allowed) {
        // The answer counts even when the request was stopped meanwhile.
        if (self && allowed) self->grantConsent(engine);
        // A stopped request already has its outcome, so it is neither finished a second time nor
        // started.
        if (!stream || stream->isFinished()) return;
        if (!allowed) return stream->finish(AIFailure(SibraAIError::consentDeclined(engine)));
        // Runs the engine the question was about, without asking route() again, so a different
        // choice made in the meantime doesn't redirect this request.
        if (self) self->run(engine, request, stream, cancellation);
      });
      break;
    }
  }
}

// The three branches differ in how they get an answer but share the helpers below: the local model
// delivers many pieces, while a provider or a command line tool gives one whole text through
// `single`.
void SibraAI::run(const AIEngine& engine, const AIRequest& request, QPointer<AIStream> stream,
                  CancellationPtr cancellation) {
  // Only the new piece crosses, through the stream's feed; the main thread is
  // asked to take it when nothing is waiting there, and a full feed stops
  // the work. With the stream gone nobody takes, and nothing more is asked.
  std::shared_ptr<AnswerFeed> feed = stream ? stream->feed() : std::make_shared<AnswerFeed>();
  auto deliver = [stream, feed, cancellation](std::string_view piece) {
    AnswerFeed::Added added = feed->add(piece);
    if (added.wake)
      onMainThread([stream] {
        if (stream) stream->take();
      });
    // The same cancellation that a stop by the user sets, so an engine has one thing to watch.
    if (added.full) cancellation->cancel();
  };
  // Goes into the same queue as the takes asked for earlier, so pieces delivered before the end
  // are handed over first.
  auto finish = [stream](std::optional<AIFailure> failure) {
    onMainThread([stream, failure = std::move(failure)] {
      if (stream) stream->finish(failure);
    });
  };
  // A failure ends the stream with no piece. A success delivers its text as one piece and then
  // finishes; the other way round the stream would end before its answer.
  auto single = [deliver, finish](AIOutcome<std::string> outcome) {
    if (auto f = std::get_if<AIFailure>(&outcome)) return finish(*f);
    deliver(std::get<std::string>(outcome));
    finish(std::nullopt);
  };
  // Copied on the main thread because the work runs on another one and may still be running when
  // this object is destroyed.
  const AIEnvironment environment = environment_;
  // On the shared pool, owned here: this object's end or quitting cancels
  // the request, whose answer reaches the stream only while it lives.
  auto cancelled = [cancellation](const pictrove::Background::Token& token) {
    // The link lasts as long as the returned pointer, so each branch keeps it in `stop` until its
    // work returns. If the stop was requested earlier, std::stop_callback calls the function at
    // once, and the engine starts with a request already cancelled.
    return std::make_unique<std::stop_callback<std::function<void()>>>(
        token.stopToken(), std::function<void()>([cancellation] { cancellation->cancel(); }));
  };
  if (auto p = engine.cloudProvider()) {
    // The model is read from the defaults here, on the main thread; the key is read inside the
    // work, because the key store may wait.
    pictrove::Background::run(
        pictrove::Background::pool(), this,
        [keys = keys_, environment, provider = *p, model = model(*p), request, cancellation, single,
         cancelled](const pictrove::Background::Token& token) {
          auto stop = cancelled(token);
          // savedKeys_ knows only where a key lives, so the key itself comes from the store now.
          // One removed since the last refresh ends the request as noKey, before anything is sent.
          const auto key = keys->key(provider);
          if (!key) return single(AIFailure(SibraAIError::unavailable(AIUnavailableReason::noKey(provider))));
          auto made = CloudRequest::make(provider, model, *key, request);
          if (auto f = std::get_if<AIFailure>(&made)) return single(*f);
          auto sent = environment.send(std::get<HttpRequest>(made), *cancellation);
          if (auto f = std::get_if<AIFailure>(&sent)) return single(*f);
          const auto& response = std::get<HttpResponse>(sent);
          // A reply that arrived may still be a refusal, so the status goes along with the body
          // for the provider's parser to judge.
          single(CloudRequest::answer(provider, response.status, response.body));
        },
        [] {});
  } else if (auto t = engine.commandLineTool()) {
    pictrove::Background::run(
        pictrove::Background::pool(), this,
        [environment, tool = *t, request, cancellation, single, cancelled](const pictrove::Background::Token& token) {
          auto stop = cancelled(token);
          single(environment.commandLine(tool, request, *cancellation));
        },
        [] {});
  } else {
    // Takes whatever is neither cloud nor command line; follow() has already ended requests for
    // the off engine.
    pictrove::Background::run(
        pictrove::Background::pool(), this,
        [environment, request, cancellation, deliver, finish, cancelled](const pictrove::Background::Token& token) {
          auto stop = cancelled(token);
          // The callback refers to this work's `deliver`, so it is valid only until local()
          // returns.
          auto outcome = environment.local(request, *cancellation, [&](const std::string& piece) { deliver(piece); });
          // The pieces went out while the model ran, so only the ending is left to report; a
          // success has no further text to deliver.
          if (auto f = std::get_if<AIFailure>(&outcome)) return finish(*f);
          finish(std::nullopt);
        },
        [] {});
  }
}

// Listens to an ordinary stream. The stream itself is the connection's context, so the caller must
// keep the returned handle: once it is deleted, `done` is not called.
std::unique_ptr<AIStream> SibraAI::respond(const AIRequest& request, std::function<void(AIOutcome<std::string>)> done) {
  auto handle = stream(request);
  AIStream* s = handle.get();
  connect(s, &AIStream::finished, s, [s, done] {
    if (!done) return;
    // The failure is looked at first, so text received before it isn't passed off as an answer.
    if (s->failure()) return done(*s->failure());
    done(s->answer());
  });
  return handle;
}

// The name to send: the stored one without surrounding blanks, or the provider's default when
// nothing or only blanks are stored.
std::string SibraAI::model(CloudProvider p) const {
  const std::string stored = pictrove::Unicode::trimmedBlanks(defaults_.stringValue(modelKey(p)).value_or(""));
  return stored.empty() ? std::string(defaultModel(p)) : stored;
}

// The stored text as it is, with no default put in, so an editing field can stay empty while
// model() still gives a usable name.
std::string SibraAI::customModel(CloudProvider p) const { return defaults_.stringValue(modelKey(p)).value_or(""); }

// Clearing the field stores an empty string, which model() reads as the default.
void SibraAI::setModel(const std::string& model, CloudProvider p) {
  defaults_.setValue(modelKey(p), pictrove::Unicode::trimmedBlanks(model));
}

// Loads a complete new map on the key lane and swaps it in here. `done` runs after the swap and
// its signals, so it can rely on savedKeys().
void SibraAI::refresh(std::function<void()> done) {
  onKeyThread<std::map<CloudProvider, AIKeyStorage>>(
      [keys = keys_] {
        std::map<CloudProvider, AIKeyStorage> found;
        // A provider without a key gets no entry, which is why a count of the provider elsewhere
        // answers whether a key is saved.
        for (CloudProvider p : allCloudProviders)
          if (auto storage = keys->storage(p)) found[p] = *storage;
        return found;
      },
      [this, done](std::map<CloudProvider, AIKeyStorage> found) {
        // An unchanged map stays silent, so refreshing each time the settings are shown costs no
        // needless redraw.
        if (found != savedKeys_) {
          savedKeys_ = std::move(found);
          Q_EMIT savedKeysChanged();
          Q_EMIT routeChanged();
        }
        if (done) done();
      });
}

void SibraAI::saveKey(const std::string& key, CloudProvider provider, std::function<void(AIKeyStorage)> done) {
  const std::string trimmed = pictrove::Unicode::trimmed(key);
  if (trimmed.empty()) {
    // Queued, so `done` doesn't run inside the call here either. A blank key is reported as failed
    // without reaching the store.
    if (done) onMainThread([done] { done(AIKeyStorage::failed); });
    return;
  }
  // The trimmed key and the sync choice are copied now; the work must not read syncsKeys_ from the
  // lane's thread.
  onKeyThread<AIKeyStorage>([keys = keys_, trimmed, provider, sync = syncsKeys_] { return keys->save(trimmed, provider, sync); },
                            [this, done](AIKeyStorage storage) {
                              // The caller hears the result after the reload, when savedKeys()
                              // already shows what the store holds.
                              refresh([done, storage] {
                                if (done) done(storage);
                              });
                            });
}

void SibraAI::removeKey(CloudProvider provider, std::function<void()> done) {
  // The bool carries no news: it gives onKeyThread a result to pass on.
  onKeyThread<bool>(
      [keys = keys_, provider] {
        keys->remove(provider);
        return true;
      },
      [this, done](bool) { refresh(done); });
}

// Uses the key in the store, whatever engine is chosen and whether or not it has consent. Without
// a key it answers with a failure and sends nothing.
void SibraAI::testKey(CloudProvider provider, std::function<void(AIKeyCheck)> done) {
  // The test may wait on the network for 20 s: not on the key lane, which
  // saves and removes keys.
  pictrove::Background::run(
      pictrove::Background::pool(), this,
      [keys = keys_, send = environment_.send, provider] {
        if (auto key = keys->key(provider)) {
          // Nobody holds this cancellation, so it isn't triggered; send() just requires one.
          Cancellation never;
          return AIKeyCheck::judge(send(CloudRequest::keyCheck(provider, *key), never));
        }
        return AIKeyCheck::failed(AIUnavailableReason::noKey(provider).message());
      },
      [done](AIKeyCheck check) {
        if (done) done(check);
      });
}

}  // namespace sibra
