// The facade's settings, consent, keys and streams with a fake environment
// and an in-memory key store.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <thread>

#include "SibraKit/SibraAI/SibraAI.h"

namespace sibra {
namespace {

using pictrove::Json;
using pictrove::MemoryDefaultsStore;

// Runs the Qt event loop until a condition holds or five seconds pass, which is how the tests here
// wait for the facade. Each test fills the in-memory defaults and keys, builds a SibraAI over the
// fake environment, starts a stream or a whole answer, and then waits for its signals or callback.
// Sleeping instead would hold back queued signals meant for this thread. The condition is asked
// once more at the end, so an answer that comes just at the deadline still counts.
bool waitForAnswer(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// The lambdas of environment() keep a pointer to this object, so it must outlive the facade built
// on it. They read pieces, response and sendFailure when called, so a test can change these
// between requests without a new facade.
struct Fake {
  std::vector<std::string> pieces{"A", "B", "C"};
  HttpResponse response{200, R"({"choices":[{"message":{"content":"cloud answer"}}]})"};
  std::optional<AIFailure> sendFailure;
  std::vector<HttpRequest> sent;
  std::mutex lock;
  // Atomic because the local work sets it on another thread while the test polls it.
  std::atomic<bool> localWasCancelled{false};
  bool localWaitsForCancel = false;
  bool offersCommandLine = true;

  AIEnvironment environment() {
    AIEnvironment e;
    e.localAvailability = [] { return AIAvailability::available(); };
    e.local = [this](const AIRequest&, Cancellation& c, const std::function<void(const std::string&)>& yield)
        -> AIOutcome<std::monostate> {
      // The pieces go out before the wait below, so a test can see "ABC" arrive and then cancel
      // work that is still running.
      for (const auto& s : pieces) yield(s);
      if (localWaitsForCancel) {
        while (!c.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Set only once the cancel has been seen, so true means the work itself noticed it, not
        // just that the stream ended.
        localWasCancelled = true;
        return AIFailure(Cancelled{});
      }
      return std::monostate{};
    };
    e.send = [this](const HttpRequest& r, Cancellation&) -> AIOutcome<HttpResponse> {
      // Keeps sends from different threads from changing the list at the same time.
      std::lock_guard guard(lock);
      // Recorded before the failure is returned, so a request that fails is in the list too.
      sent.push_back(r);
      if (sendFailure) return *sendFailure;
      return response;
    };
    e.commandLineAvailability = [this](CommandLineAITool) {
      return offersCommandLine ? AIAvailability::available()
                               : AIAvailability::unavailable(AIUnavailableReason::of(AIUnavailableReason::Kind::sandboxed));
    };
    e.commandLine = [](CommandLineAITool, const AIRequest& r, Cancellation&) -> AIOutcome<std::string> {
      return "tool says " + r.prompt;
    };
    // Copied here, unlike the values the lambdas read, so a test must set the flag before it calls
    // make().
    e.offersCommandLine = offersCommandLine;
    return e;
  }
};

class Facade : public ::testing::Test {
 protected:
  // Waits for the first refresh, so a test doesn't start while it is still running. A second call
  // builds a new facade over the same defaults and keys, so it sees what the earlier one stored.
  std::unique_ptr<SibraAI> make() {
    auto ai = std::make_unique<SibraAI>("Pictrove", "the text", defaults, keys, fake.environment());
    refreshed(*ai);
    return ai;
  }
  // Returns nothing because ASSERT_TRUE contains a plain return, which wouldn't compile in make().
  static void refreshed(SibraAI& ai) {
    bool done = false;
    ai.refresh([&] { done = true; });
    ASSERT_TRUE(waitForAnswer([&] { return done; }));
  }
  struct Result {
    std::vector<std::string> elements;
    std::optional<std::string> failure;
    bool finished = false;
  };
  // Call it right after the stream is made, before events run, or the first elements may be
  // missed. The handlers share ownership of the result, so it stays readable after the stream is
  // dropped. The reference to the stream is used only while the stream itself is emitting.
  static std::shared_ptr<Result> collect(AIStream& s) {
    auto result = std::make_shared<Result>();
    QObject::connect(&s, &AIStream::element, [result](const QString& t) { result->elements.push_back(t.toStdString()); });
    QObject::connect(&s, &AIStream::finished, [result, &s] {
      result->finished = true;
      // Stays empty after a success, so an empty failure together with finished means the stream
      // ended well.
      if (s.failure()) result->failure = describe(*s.failure());
    });
    return result;
  }

  MemoryDefaultsStore defaults;
  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  Fake fake;
  AIRequest request{"", "hi", std::nullopt, AIFormat::text(), 100};
};

TEST_F(Facade, FreshOrUnreadableSettingsGiveTheDefaultsAndAnOffRequestFails) {
  // The second set has a wrong type for each setting: "no" is a string, not a boolean, so syncing
  // keeps its default of true. In the third, cloud.OpenAI fails on its capital letter, and of the
  // consent list only cloud.gemini survives; the other two entries are skipped without losing the
  // valid one.
  for (auto stored : {std::map<std::string, Json, std::less<>>{},
                      {{"sibraAI.engine", Json(42)}, {"sibraAI.consent", Json("cloud.openAI")}, {"sibraAI.syncKeys", Json("no")}},
                      {{"sibraAI.engine", Json("cloud.OpenAI")}, {"sibraAI.consent", Json::array({"cloud.gemini", "cli.claude", 3})}}}) {
    defaults = MemoryDefaultsStore(stored);
    auto ai = make();
    EXPECT_TRUE(ai->engine().isOff());
    EXPECT_EQ(ai->route().kind, AIRoute::Kind::off);
    EXPECT_TRUE(ai->syncsKeys());
    // True only for the third set: the first has no consent entry, and the second holds a string
    // where a list is expected.
    const bool oneValid = stored.count("sibraAI.consent") && stored.at("sibraAI.consent").is_array();
    EXPECT_EQ(ai->consented(), oneValid ? std::set<AIEngine>{AIEngine::cloud(CloudProvider::gemini)} : std::set<AIEngine>{});
    EXPECT_EQ(defaults.values(), stored);  // nothing written back
    // Even with the engine off a stream comes back, and the failure arrives through its finished
    // signal.
    auto s = ai->stream(request);
    auto result = collect(*s);
    ASSERT_TRUE(waitForAnswer([&] { return result->finished; }));
    EXPECT_EQ(result->failure, "Turn on an AI engine in Settings, AI engine.");
  }
}

TEST_F(Facade, ConsentIsAskedOnceThroughTheHostOrThePendingQuestion) {
  // Saved before the facade is built, so the route stops at the missing consent and not at a
  // missing key.
  keys->save("k", CloudProvider::gemini, false);
  fake.response = {200, R"({"candidates":[{"content":{"parts":[{"text":"Gemini answer"}]}}]})"};
  auto ai = make();
  ai->setEngine(AIEngine::cloud(CloudProvider::gemini));
  // The choice is written to the defaults at once, under the engine's text id.
  EXPECT_EQ(defaults.stringValue("sibraAI.engine"), "cloud.gemini");
  EXPECT_EQ(ai->route().kind, AIRoute::Kind::needsConsent);

  // Without a host handler the question waits; no answers it.
  auto declined = ai->stream(request);
  auto declinedResult = collect(*declined);
  ASSERT_TRUE(waitForAnswer([&] { return ai->pendingConsent().has_value(); }));
  ai->resolveConsent(false);
  ASSERT_TRUE(waitForAnswer([&] { return declinedResult->finished; }));
  EXPECT_EQ(declinedResult->failure,
            "Nothing was sent. Google isn't allowed yet. Allow it in Settings, AI engine, or pick another engine.");
  EXPECT_TRUE(fake.sent.empty());
  // A no is not remembered, so the next request asks again.
  EXPECT_TRUE(ai->consented().empty());

  // Two questions: the first gets no, only the second waits.
  auto first = ai->stream(request);
  auto firstResult = collect(*first);
  // Starts while the first question is still open. The first request is then refused and the
  // question passes to this one.
  auto second = ai->stream(request);
  auto secondResult = collect(*second);
  ASSERT_TRUE(waitForAnswer([&] { return firstResult->finished; }));
  EXPECT_TRUE(firstResult->failure->starts_with("Nothing was sent."));
  // Finishing the first request must not clear the question, because the second is still waiting
  // for it.
  EXPECT_EQ(ai->pendingConsent(), AIEngine::cloud(CloudProvider::gemini));
  ai->resolveConsent(true);
  ASSERT_TRUE(waitForAnswer([&] { return secondResult->finished; }));
  EXPECT_EQ(secondResult->failure, std::nullopt);
  // A cloud answer comes back whole, so the stream has a single element.
  EXPECT_EQ(secondResult->elements, std::vector<std::string>{"Gemini answer"});
  EXPECT_EQ(defaults.value("sibraAI.consent"), Json::array({"cloud.gemini"}));
  ai->resolveConsent(true);  // nothing waits: nothing changes
  EXPECT_EQ(ai->consented().size(), 1u);

  // A host handler decides by itself; nothing is published.
  ai->revokeConsent(AIEngine::cloud(CloudProvider::gemini));
  std::vector<AIEngine> asked;
  // The handler replies before it returns, so the facade must accept an answer from within its own
  // call.
  ai->askConsent = [&](const AIEngine& e, std::function<void(bool)> reply) {
    asked.push_back(e);
    reply(true);
  };
  bool pendingSeen = false;
  QObject::connect(ai.get(), &SibraAI::pendingConsentChanged, [&] { pendingSeen = true; });
  auto hosted = ai->stream(request);
  auto hostedResult = collect(*hosted);
  ASSERT_TRUE(waitForAnswer([&] { return hostedResult->finished; }));
  // Exactly one question for one request.
  EXPECT_EQ(asked, std::vector<AIEngine>{AIEngine::cloud(CloudProvider::gemini)});
  EXPECT_FALSE(pendingSeen);
  EXPECT_EQ(hostedResult->elements, std::vector<std::string>{"Gemini answer"});
}

TEST_F(Facade, AConsentAnsweredAfterTheRequestStoppedIsStillRecorded) {
  keys->save("k", CloudProvider::openAI, false);
  auto ai = make();
  ai->setEngine(AIEngine::cloud(CloudProvider::openAI));
  auto s = ai->stream(request);
  ASSERT_TRUE(waitForAnswer([&] { return ai->pendingConsent().has_value(); }));
  // Dropping the handle stops the request but leaves the question open, because the consent is for
  // the engine and not for this one request.
  s.reset();
  EXPECT_TRUE(ai->pendingConsent().has_value());
  ai->resolveConsent(true);
  EXPECT_EQ(ai->consented().count(AIEngine::cloud(CloudProvider::openAI)), 1u);
  // Gives a send that might have been queued by the yes a chance to run, so the empty list below
  // means something.
  QCoreApplication::processEvents();
  EXPECT_TRUE(fake.sent.empty());
}

TEST_F(Facade, CloudRequestsUseTheKeyAndTheTrimmedModelOrTheDefault) {
  keys->save("sk-1", CloudProvider::openAI, false);
  // Stored beforehand, so the requests below go out without a question.
  defaults.setValue("sibraAI.consent", Json::array({"cloud.openAI"}));
  auto ai = make();
  ai->setEngine(AIEngine::cloud(CloudProvider::openAI));
  // A name of blanks counts as none and gives the default gpt-5-mini; "\t my-model  " is trimmed
  // to my-model.
  for (auto [typed, used] : {std::pair<std::string, std::string>{"   ", "gpt-5-mini"}, {"\t my-model  ", "my-model"}}) {
    ai->setModel(typed, CloudProvider::openAI);
    EXPECT_EQ(ai->model(CloudProvider::openAI), used);
    std::optional<AIOutcome<std::string>> answer;
    // The returned handle must be kept while waiting: letting it go would stop the request.
    auto s = ai->respond(request, [&](AIOutcome<std::string> a) { answer = a; });
    ASSERT_TRUE(waitForAnswer([&] { return answer.has_value(); }));
    EXPECT_EQ(std::get<std::string>(*answer), "cloud answer");
    EXPECT_EQ(*fake.sent.back().header("Authorization"), "Bearer sk-1");
    // Looks for the exact text, so it relies on the body being written without a space after the
    // colon.
    EXPECT_NE(fake.sent.back().body->find("\"model\":\"" + used + "\""), std::string::npos);
  }
  // This is the typed name after trimming, while model() is the one a request uses, with the
  // default filled in.
  EXPECT_EQ(ai->customModel(CloudProvider::openAI), "my-model");
  // A key gone by the time of the request.
  keys->remove(CloudProvider::openAI);
  std::optional<AIOutcome<std::string>> answer;
  // The key was taken from the store directly, without a refresh, so the failure shows that the
  // store is read again for each request.
  auto s = ai->respond(request, [&](AIOutcome<std::string> a) { answer = a; });
  ASSERT_TRUE(waitForAnswer([&] { return answer.has_value(); }));
  EXPECT_EQ(describe(std::get<AIFailure>(*answer)), "Add your OpenAI key in Settings, AI engine.");
}

TEST_F(Facade, LocalPiecesArriveInOrderAndStoppingCancelsTheWork) {
  auto ai = make();
  ai->setEngine(AIEngine::local());
  std::optional<AIOutcome<std::string>> answer;
  auto s = ai->respond(request, [&](AIOutcome<std::string> a) { answer = a; });
  // One stream serves both: respond() reports the whole answer at the end while the signals show
  // it growing.
  auto result = collect(*s);
  ASSERT_TRUE(waitForAnswer([&] { return answer.has_value(); }));
  // Pieces that come together are shown together; each element is the answer so far.
  ASSERT_FALSE(result->elements.empty());
  EXPECT_EQ(result->elements.back(), "ABC");
  // With the pieces A, B and C the elements may be "A", "ABC" or just "ABC", depending on timing.
  // Only the growth is certain: each must start with the one before.
  for (std::size_t i = 1; i < result->elements.size(); ++i)
    EXPECT_TRUE(result->elements[i].starts_with(result->elements[i - 1])) << result->elements[i];
  EXPECT_EQ(std::get<std::string>(*answer), "ABC");

  // A cancelled whole answer is the cancellation, not a fragment.
  fake.localWaitsForCancel = true;
  // The new facade reads the local engine back from the defaults, so it isn't set again.
  ai = make();
  answer.reset();
  auto waiting = ai->respond(request, [&](AIOutcome<std::string> a) { answer = a; });
  auto partial = collect(*waiting);
  // By now the full text is there, so the cancel below has a fragment that it could wrongly
  // return.
  ASSERT_TRUE(waitForAnswer([&] { return !partial->elements.empty() && partial->elements.back() == "ABC"; }));
  waiting->cancel();
  // No events are run in between: cancel() must deliver the answer before it returns.
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(std::holds_alternative<Cancelled>(std::get<AIFailure>(*answer)));
  // The work stops on its own thread a little later, so this one has to be waited for.
  EXPECT_TRUE(waitForAnswer([&] { return fake.localWasCancelled.load(); }));

  // Dropping the handle stops the work too.
  fake.localWasCancelled = false;
  auto dropped = ai->stream(request);
  auto droppedResult = collect(*dropped);
  ASSERT_TRUE(waitForAnswer([&] { return !droppedResult->elements.empty() && droppedResult->elements.back() == "ABC"; }));
  // No cancel() call here: destroying the handle must be enough.
  dropped.reset();
  EXPECT_TRUE(waitForAnswer([&] { return fake.localWasCancelled.load(); }));
}

TEST_F(Facade, ACommandLineEngineInABuildWithoutThemStaysChosenButCantRun) {
  // Must come before make(), which copies the flag into the environment.
  fake.offersCommandLine = false;
  defaults.setValue("sibraAI.engine", "cli.codex");
  auto ai = make();
  // The stored choice is kept even though it can't run, and isn't switched off or replaced by
  // another engine.
  EXPECT_EQ(ai->engine(), AIEngine::commandLine(CommandLineAITool::codex));
  EXPECT_EQ(ai->engines().size(), 5u);
  EXPECT_EQ(ai->route().kind, AIRoute::Kind::unavailable);
  // The reason is the one given by the fake's availability check, passed on unchanged.
  EXPECT_EQ(ai->route().reason, AIUnavailableReason::of(AIUnavailableReason::Kind::sandboxed));
}

TEST_F(Facade, KeysAreSavedTrimmedAFailedSaveKeepsTheOldKeyAndTestsJudgeTheStatus) {
  auto ai = make();
  // Saving reports through a callback, so this waits and turns it into a plain return value. It
  // uses EXPECT because ASSERT can't be used in a function that returns a value.
  auto save = [&](const std::string& text) {
    std::optional<AIKeyStorage> storage;
    ai->saveKey(text, CloudProvider::anthropic, [&](AIKeyStorage s) { storage = s; });
    EXPECT_TRUE(waitForAnswer([&] { return storage.has_value(); }));
    return *storage;
  };
  // Text that is blank after trimming is refused, so no empty key gets into the store.
  EXPECT_EQ(save(" \n\t"), AIKeyStorage::failed);
  EXPECT_TRUE(ai->savedKeys().empty());
  // The line end that often comes along with a pasted key is cut off. The result is sharedSynced
  // because syncing is on by default.
  EXPECT_EQ(save("sk-a\n"), AIKeyStorage::sharedSynced);
  EXPECT_EQ(keys->key(CloudProvider::anthropic), "sk-a");
  EXPECT_EQ(ai->savedKeys(), (std::map<CloudProvider, AIKeyStorage>{{CloudProvider::anthropic, AIKeyStorage::sharedSynced}}));
  keys->setFailsSaves(true);
  EXPECT_EQ(save("sk-b"), AIKeyStorage::failed);
  // The failed save must not have removed sk-a before trying to write sk-b.
  EXPECT_EQ(keys->key(CloudProvider::anthropic), "sk-a");

  // The status decides: 403 means the key is rejected, 200 that it works, and another status is
  // reported as its number with the service's message. When no response came at all, the text of
  // the failure is used.
  struct Case {
    HttpResponse response;
    std::optional<AIFailure> failure;
    AIKeyCheck expected;
  } cases[] = {
      {{403, ""}, std::nullopt, AIKeyCheck::rejected()},
      {{200, "{}"}, std::nullopt, AIKeyCheck::works()},
      {{429, R"({"error":{"message":"Slow down"}})"}, std::nullopt, AIKeyCheck::failed("429: Slow down")},
      {{}, AIFailure(PassedError{"The request failed: no network"}), AIKeyCheck::failed("The request failed: no network")},
  };
  for (const Case& c : cases) {
    fake.response = c.response;
    // Also clears the failure of an earlier case when this one has none.
    fake.sendFailure = c.failure;
    std::optional<AIKeyCheck> check;
    ai->testKey(CloudProvider::anthropic, [&](AIKeyCheck k) { check = k; });
    ASSERT_TRUE(waitForAnswer([&] { return check.has_value(); }));
    EXPECT_EQ(*check, c.expected);
    // The check asks for the list of models, so testing a key sends no prompt.
    EXPECT_EQ(fake.sent.back().url, "https://api.anthropic.com/v1/models");
  }
  bool removed = false;
  ai->removeKey(CloudProvider::anthropic, [&] { removed = true; });
  ASSERT_TRUE(waitForAnswer([&] { return removed; }));
  EXPECT_TRUE(ai->savedKeys().empty());
  std::optional<AIKeyCheck> check;
  ai->testKey(CloudProvider::anthropic, [&](AIKeyCheck k) { check = k; });
  ASSERT_TRUE(waitForAnswer([&] { return check.has_value(); }));
  // The fake would still fail with "no network" from the last case, so this message shows that the
  // missing key is noticed before anything is sent.
  EXPECT_EQ(*check, AIKeyCheck::failed("Add your Anthropic key in Settings, AI engine."));
}

TEST_F(Facade, ConsentTextsNameTheRecipient) {
  auto ai = make();
  // The local engine has a text too, though nothing is sent that would need consent.
  EXPECT_EQ(ai->consentMessage(AIEngine::local()), "The local model runs on this device. Nothing is sent anywhere.");
  const std::string gemini = ai->consentMessage(AIEngine::cloud(CloudProvider::gemini));
  // Counts each place where the word occurs, moving on one character after each hit. Case matters:
  // the host name holds a lowercase "google" and so isn't among the three hits for "Google".
  auto count = [&](const std::string& word) {
    std::size_t n = 0;
    for (auto at = gemini.find(word); at != std::string::npos; at = gemini.find(word, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Google"), 3u);
  EXPECT_EQ(count("generativelanguage.googleapis.com"), 1u);
  // "Pictrove" and "the text" are the two names that make() passes to the facade, so the message
  // names the host application and its content.
  EXPECT_TRUE(gemini.starts_with("Pictrove sends the text to Google ("));
}

}  // namespace
}  // namespace sibra
