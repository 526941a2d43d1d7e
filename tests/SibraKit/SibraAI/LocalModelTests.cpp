// The local engine against a stand-in Ollama-shaped server.
#include <gtest/gtest.h>

#include <QFont>
#include <QPainter>

#include <thread>

#include "Core/Base/Base64.h"
#include "SibraKit/SibraAI/AIImageCoding.h"
#include "SibraKit/SibraAI/LocalModel.h"
#include "tests/SibraKit/SibraAI/StandInServer.h"

namespace sibra {
namespace {

using pictrove::Json;
using namespace std::chrono_literals;

// Two models are listed. The tests expect the first, llama3:8b, to be the one used.
const Json modelList = {{"status", 200}, {"body", R"({"models":[{"name":"llama3:8b"},{"name":"other"}]})"}};
// The answer to /api/show. Its body is JSON carried as text inside the script entry, hence the
// dump.
Json show(bool vision) {
  Json capabilities = vision ? Json::array({"completion", "vision"}) : Json::array({"completion"});
  Json body = Json::object();
  body["capabilities"] = capabilities;
  return {{"status", 200}, {"body", body.dump()}};
}
Json chat(std::vector<std::string> lines, const char* mode = "whole") {
  return {{"status", 200}, {"lines", lines}, {"delay_ms", 20}, {"mode", mode}, {"content_type", "application/x-ndjson"}};
}
// One streamed record with done still false. Without doneLine after such records the answer counts
// as cut off, as the "cut before done" case shows.
std::string answerPiece(const char* text) {
  Json record = Json::object();
  record["message"] = {{"role", "assistant"}, {"content", text}};
  record["done"] = false;
  return record.dump();
}
const std::string doneLine = R"({"done":true,"done_reason":"stop"})";

std::string address(const test::StandInServer& s) { return "http://127.0.0.1:" + std::to_string(s.port()); }

struct LocalRun {
  std::vector<std::string> pieces;
  std::optional<std::string> failure;
};

// The pieces collected before a failure stay in the result beside its sentence. The callback
// writes to a local by reference, which works because stream returns its outcome only once the
// answer has ended.
LocalRun runLocal(const std::string& where, const AIRequest& request, Cancellation& cancellation) {
  LocalRun run;
  auto outcome = LocalModel::stream(where, request, cancellation, [&](const std::string& s) { run.pieces.push_back(s); });
  if (auto f = std::get_if<AIFailure>(&outcome)) run.failure = describe(*f);
  return run;
}

// The instructions, the prompt and the 77 are looked for again in the body the server receives.
AIRequest textRequest() {
  AIRequest r;
  r.instructions = "Be brief.";
  r.prompt = "Say hello";
  r.maxOutputTokens = 77;
  return r;
}

// A picture whose words the text reader can read.
AIImage wordsImage() {
  QImage image(900, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  QFont font("DejaVu Sans");
  font.setPixelSize(64);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, 900, 200), Qt::AlignCenter, "HELLO WORLD");
  // Painting must be finished before the image is encoded.
  painter.end();
  return *AIImageCoding::jpeg(image, 0.95);
}

TEST(LocalModelStream, PiecesArriveInOrderAndTheRequestCarriesTheModelInstructionsAndLimit) {
  test::StandInServer server(Json::array({modelList, chat({answerPiece("Hel"), answerPiece("lo"), answerPiece("!"), doneLine})}), false);
  Cancellation never;
  auto run = runLocal(address(server), textRequest(), never);
  ASSERT_FALSE(run.failure) << *run.failure;
  // Each call brings only the new text, not the answer so far.
  EXPECT_EQ(run.pieces, (std::vector<std::string>{"Hel", "lo", "!"}));
  auto received = server.received();
  // One request to learn the model's name, one to chat. With no image there is no /api/show in
  // between.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0]["path"], "/api/tags");
  EXPECT_EQ(received[1]["path"], "/api/chat");
  const Json body = Json::parse(received[1]["body"].get<std::string>());
  EXPECT_EQ(body["model"], "llama3:8b");
  EXPECT_EQ(body["stream"], true);
  EXPECT_EQ(body["options"]["num_predict"], 77);
  // Plain nlohmann::json sorts object keys, so parsing both sides this way ignores the order of
  // keys but still checks the order of the messages.
  EXPECT_EQ(nlohmann::json::parse(body["messages"].dump()),
            nlohmann::json::parse(R"([{"role":"system","content":"Be brief."},{"role":"user","content":"Say hello"}])"));
}

// An image adds a third request, /api/show, between the model list and the chat. The capabilities
// it returns decide whether the picture itself is sent or the words read from it.
TEST(LocalModelStream, AnImageGoesToAVisionModelAndAsReadTextToAnyOther) {
  const AIImage image = wordsImage();
  for (bool vision : {true, false}) {
    SCOPED_TRACE(vision ? "vision" : "text only");
    test::StandInServer server(Json::array({modelList, show(vision), chat({answerPiece("A sign"), doneLine})}), false);
    AIRequest r = textRequest();
    r.image = image;
    Cancellation never;
    auto run = runLocal(address(server), r, never);
    ASSERT_FALSE(run.failure) << *run.failure;
    auto received = server.received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1]["path"], "/api/show");
    EXPECT_EQ(Json::parse(received[1]["body"].get<std::string>())["model"], "llama3:8b");
    // Index 1 is the user's message, since the instructions come first as the system message.
    const Json user = Json::parse(received[2]["body"].get<std::string>())["messages"][1];
    if (vision) {
      EXPECT_EQ(user["content"], "Say hello");
      EXPECT_EQ(user["images"], Json::array({pictrove::Base64::encode(image.data)}));
    } else {
      EXPECT_FALSE(user.contains("images"));
      const std::string content = user["content"];
      EXPECT_TRUE(content.starts_with("Say hello\n\nText read from the image:\n")) << content;
      // Only one of the two words is required, so a slightly imperfect reading of the rest still
      // passes.
      EXPECT_NE(content.find("HELLO"), std::string::npos) << content;
    }
  }
}

// Text that has already arrived doesn't rescue an answer: the first three cases fail after at
// least one good piece. A server's own error text is passed on when the body is JSON that holds
// one; an HTML page gives the general sentence instead.
TEST(LocalModelStream, AnErrorRecordAMalformedLineOrACutStreamFails) {
  struct Case {
    const char* name;
    Json chatEntry;
    std::string failure;
  } cases[] = {
      {"error record", chat({answerPiece("Hel"), R"({"error":"model ran out of memory"})"}), "model ran out of memory"},
      {"malformed line", chat({answerPiece("Hel"), "{not json"}), "The local model sent an answer that couldn't be read."},
      {"cut before done", chat({answerPiece("Hel"), answerPiece("lo")}), "The local model stopped before its answer was complete."},
      {"server error", {{"status", 500}, {"body", R"({"error":"no such model"})"}}, "no such model"},
      {"server error page", {{"status", 502}, {"body", "<html>bad gateway</html>"}},
       "The local model sent an answer that couldn't be read."},
  };
  // The script is flattened to list, chat, list, chat and so on. Each case must use up exactly two
  // answers, because one request more or less would shift the answers of all later cases.
  Json script = Json::array();
  for (const Case& c : cases) script.insert(script.end(), {modelList, c.chatEntry});
  test::StandInServer server(script, false);  // answers the cases in turn
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cancellation never;
    auto run = runLocal(address(server), textRequest(), never);
    ASSERT_TRUE(run.failure);
    EXPECT_EQ(*run.failure, c.failure);
  }
}

// The cancel comes from inside the piece callback, on the thread that is doing the reading, so
// stream must notice it between pieces and return. The server's "hold" mode is used here so that
// the closing has to come from the client.
TEST(LocalModelStream, StopClosesTheConnection) {
  test::StandInServer server(Json::array({modelList, chat({answerPiece("Hel")}, "hold")}), false);
  Cancellation cancellation;
  LocalRun run;
  std::thread worker([&] {
    auto outcome = LocalModel::stream(address(server), textRequest(), cancellation, [&](const std::string& s) {
      run.pieces.push_back(s);
      cancellation.cancel();
    });
    if (auto f = std::get_if<AIFailure>(&outcome)) run.failure = describe(*f);
  });
  // run is filled on the worker thread, and reading it before the join would be a data race.
  worker.join();
  EXPECT_EQ(run.pieces, std::vector<std::string>{"Hel"});
  EXPECT_EQ(run.failure, "The request was stopped.");
  // The server notes the closing on its own time, so its log is polled up to 100 times, 50 ms
  // apart, about five seconds.
  bool closed = false;
  for (int i = 0; i < 100 && !closed; ++i) {
    for (const Json& entry : server.received()) closed = closed || entry.value("event", "") == "closed";
    if (!closed) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(closed);
}

TEST(LocalModelAddress, OnlyLoopbackAddressesAreUsed) {
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:11434", true}, {"http://127.8.9.1:1/", true},   {"http://localhost:11434", true},
      {"http://[::1]:11434", true},     {"https://127.0.0.1", true},     {"http://10.0.0.1:11434", false},
      {"http://example.com", false},    {"ftp://127.0.0.1", false},      {"http://127.0.0.1.evil.test", false},
      {"http://user@10.0.0.1", false},  {"http://127.0.0.1/api", false}, {"127.0.0.1:11434", false},
  };
  for (auto [text, loopback] : cases) EXPECT_EQ(LocalModel::isLoopback(text), loopback) << text;
  Cancellation never;
  auto run = runLocal("http://192.0.2.1:11434", textRequest(), never);
  EXPECT_EQ(run.failure, "The local model's address must be on this computer (127.0.0.1, ::1 or localhost).");
}

TEST(LocalModelAddress, AvailabilityIsOffWithoutAServerAndNotReadyWithoutAModel) {
  using R = AIUnavailableReason;
  Cancellation never;
  EXPECT_EQ(LocalModel::probe("http://127.0.0.1:1", never), AIAvailability::unavailable(R::localServerDown("http://127.0.0.1:1")));
  // The sentence names the program to start and where it must answer.
  EXPECT_EQ(R::localServerDown("http://127.0.0.1:1").message(),
            "The local model isn't running on this computer. Start its server (ollama serve) so that it answers at "
            "http://127.0.0.1:1, or pick another engine in Settings, AI engine.");
  // The same server first lists no models and then two, so the second probe must ask again instead
  // of reusing the first result.
  test::StandInServer server(Json::array({{{"status", 200}, {"body", R"({"models":[]})"}}, modelList}), false);
  EXPECT_EQ(LocalModel::probe(address(server), never), AIAvailability::unavailable(R::of(R::Kind::modelNotReady)));
  EXPECT_EQ(LocalModel::probe(address(server), never), AIAvailability::available());
}

}  // namespace
}  // namespace sibra

namespace sibra {
namespace {

// A model name known from before is tried at once, without asking for the list. Only when the
// server answers 404 for it does stream fetch the list, pick a model from it and send the chat
// again.
TEST(LocalModelStream, TheLastProbesModelIsUsedAtOnceUnlessTheServerNoLongerHasIt) {
  const Json missing = {{"status", 404}, {"body", R"({"error":"model 'gone' not found"})"}};
  struct Case {
    const char* name;
    Json answers;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"known", Json::array({chat({answerPiece("Hi"), doneLine})}), {"/api/chat"}},
      {"removed since", Json::array({missing, modelList, chat({answerPiece("Hi"), doneLine})}),
       {"/api/chat", "/api/tags", "/api/chat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StandInServer server(c.answers, false);
    LocalModel::Availability availability(address(server));
    // One expected path means the known model is still there; three mean it has been removed.
    const std::string known = c.paths.size() == 1 ? "llama3:8b" : "gone";
    Cancellation never;
    std::vector<std::string> snapshots;
    auto outcome = LocalModel::stream(
        availability.address(), textRequest(), never, [&](const std::string& s) { snapshots.push_back(s); }, known);
    // The message after << is evaluated only when the assertion fails. Otherwise std::get would
    // throw, since the outcome then holds no failure.
    ASSERT_FALSE(std::holds_alternative<AIFailure>(outcome)) << describe(std::get<AIFailure>(outcome));
    EXPECT_EQ(snapshots, std::vector<std::string>{"Hi"});
    auto received = server.received();
    std::vector<std::string> paths;
    for (const Json& r : received) paths.push_back(r["path"]);
    EXPECT_EQ(paths, c.paths);
    // In the "removed since" case this shows that the repeated chat names the listed model, not
    // the one that is gone.
    EXPECT_EQ(Json::parse(received.back()["body"].get<std::string>())["model"], "llama3:8b");
  }
}

// Creating the object asks nothing, so there is no model until renew has probed. An empty list
// leaves it unset, and the next renew picks up the first listed model. model() is read right after
// renew, so renew must finish its probe before it returns.
TEST(LocalModelAddress, AvailabilityRemembersTheModelItsProbeFound) {
  test::StandInServer server(Json::array({{{"status", 200}, {"body", R"({"models":[]})"}}, modelList}), false);
  LocalModel::Availability availability(address(server));
  EXPECT_EQ(availability.model(), std::nullopt);
  availability.renew();
  EXPECT_EQ(availability.model(), std::nullopt) << "no model yet";
  availability.renew();
  EXPECT_EQ(availability.model(), "llama3:8b");
}

}  // namespace
}  // namespace sibra
