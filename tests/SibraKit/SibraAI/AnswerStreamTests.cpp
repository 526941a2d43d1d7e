// A local model that streams more than any answer holds: a flood of
// one-character lines, then lines of a megabyte each. The main thread takes
// the pieces a batch at a time, the answer stops at its cap, memory stays
// small, and a stream nobody reads any more stops being read.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fstream>

#include "SibraKit/SibraAI/SibraAI.h"
#include "tests/SibraKit/SibraAI/StandInServer.h"

namespace sibra {
namespace {

using pictrove::Json;

#ifdef PICTROVE_SANITIZED
// The sanitizers' checks make the flood several times slower to read, and
// AddressSanitizer keeps freed blocks resident: 256 MB in its quarantine, and
// what leaves it stays in its allocator's free lists.
constexpr int patience = 120000;
constexpr long sanitizerKilobytes = 512 * 1024;
#else
constexpr int patience = 30000;
constexpr long sanitizerKilobytes = 0;
#endif

bool waitFor(const std::function<bool()>& done, int milliseconds = patience) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

std::string piece(const std::string& text) {
  Json record = Json::object();
  record["message"] = {{"role", "assistant"}, {"content", text}};
  record["done"] = false;
  return record.dump();
}

const Json tags = {{"status", 200}, {"body", R"({"models":[{"name":"llama3:8b"}]})"}};

// This process's peak resident memory in kB since the last reset.
long peakKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct LocalAI {
  explicit LocalAI(const test::StandInServer& server) {
    AIEnvironment environment = AIEnvironment::live("http://127.0.0.1:" + std::to_string(server.port()));
    environment.localAvailability = [] { return AIAvailability::available(); };
    ai = std::make_unique<SibraAI>("Pictrove", "the text", defaults, std::make_shared<MemoryKeyStore>(), environment);
    ai->setEngine(AIEngine::local());
    ai->grantConsent(AIEngine::local());
  }
  pictrove::MemoryDefaultsStore defaults;
  std::unique_ptr<SibraAI> ai;
};

TEST(AnswerStream, AFloodOfTinyAndHugeLinesIsTakenInBatchesAndStopsAtTheCap) {
  const std::string huge = piece(std::string(1 << 20, 'b'));
  Json chat = {{"status", 200},
               {"repeat", Json::array({piece("a"), 200000})},
               {"lines", Json::array({huge, huge, huge, huge, R"({"done":true})"})},
               {"content_type", "application/x-ndjson"}};
  test::StandInServer server(Json::array({tags, chat}), false);
  LocalAI local(server);
  resetPeak();
  const long before = peakKilobytes();
  auto stream = local.ai->stream(AIRequest{"", "hi", std::nullopt, AIFormat::text(), 100});
  int elements = 0;
  QObject::connect(stream.get(), &AIStream::element, [&](const QString&) { ++elements; });
  ASSERT_TRUE(waitFor([&] { return stream->isFinished(); }));
  const long grown = peakKilobytes() - before;

  ASSERT_TRUE(stream->failure());
  EXPECT_EQ(describe(*stream->failure()), "The AI's answer was too long to show whole. This is its beginning.");
  EXPECT_EQ(stream->answer().size(), AnswerFeed::mostBytes);
  EXPECT_EQ(stream->answer().find_first_not_of('a'), 200000u);
  // One element per batch, not per line: 200,000 lines came.
  EXPECT_LT(elements, 2000);
  // Each line posting the whole answer so far would take gigabytes.
  EXPECT_LT(grown, 150 * 1024 + sanitizerKilobytes) << "kB";
}

TEST(AnswerStream, DroppingTheStreamStopsTheReading) {
  Json chat = {{"status", 200},
               {"repeat", Json::array({piece("a"), 1000})},
               {"lines", Json::array({piece("b")})},
               {"mode", "hold"},
               {"content_type", "application/x-ndjson"}};
  test::StandInServer server(Json::array({tags, chat}), false);
  LocalAI local(server);
  auto stream = local.ai->stream(AIRequest{"", "hi", std::nullopt, AIFormat::text(), 100});
  ASSERT_TRUE(waitFor([&] { return stream->answer().ends_with("b"); }));
  stream.reset();
  EXPECT_TRUE(waitFor(
      [&] {
        for (const Json& entry : server.received())
          if (entry.value("event", "") == "closed") return true;
        return false;
      },
      10000))
      << "the model was still being read";
}

// Right after a start nothing has probed the local model yet: the first
// request waits for the probe's answer rather than taking the guess before it.
TEST(AnswerStream, TheFirstRequestAfterAStartWaitsForTheProbe) {
  Json chat = {{"status", 200},
               {"lines", Json::array({piece("Hello"), piece(" there"), R"({"done":true})"})},
               {"content_type", "application/x-ndjson"}};
  test::StandInServer server(Json::array({tags, chat}), false);
  pictrove::MemoryDefaultsStore defaults;
  SibraAI ai("Pictrove", "the text", defaults, std::make_shared<MemoryKeyStore>(),
             AIEnvironment::live("http://127.0.0.1:" + std::to_string(server.port())));
  ai.setEngine(AIEngine::local());
  ai.grantConsent(AIEngine::local());
  auto stream = ai.stream(AIRequest{"", "hi", std::nullopt, AIFormat::text(), 100});
  ASSERT_TRUE(waitFor([&] { return stream->isFinished(); }));
  EXPECT_FALSE(stream->failure()) << describe(*stream->failure());
  EXPECT_EQ(stream->answer(), "Hello there");
}

}  // namespace
}  // namespace sibra
