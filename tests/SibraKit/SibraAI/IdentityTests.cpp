// Engine identifiers (a stored format), routing, the errors' sentences, the
// requests' instructions, images and JSON answers.
#include <gtest/gtest.h>

#include <QImage>
#include <QBuffer>

#include "SibraKit/SibraAI/AIImageCoding.h"
#include "SibraKit/SibraAI/AIJSON.h"
#include "SibraKit/SibraAI/AIRoute.h"
#include "SibraKit/SibraAI/SibraAIError.h"

namespace sibra {
namespace {

// all(true) also holds the command-line tools, so each engine must survive the trip through its
// stored text. The lookalikes show that matching is exact: a capital, a display title, an empty
// name after the dot, or a command-line tool under the cloud prefix parses to nothing rather than
// to a near match.
TEST(EngineIdentity, EveryEngineParsesBackAndLookalikesDont) {
  for (const AIEngine& e : AIEngine::all(true)) EXPECT_EQ(AIEngine::parse(e.rawValue()), e) << e.rawValue();
  EXPECT_EQ(AIEngine::cloud(CloudProvider::openAI).rawValue(), "cloud.openAI");
  // The local engine's stored word is "apple". Changing it would leave settings already saved with
  // that word unreadable.
  EXPECT_EQ(AIEngine::local().rawValue(), "apple");
  for (const char* text : {"cloud.OpenAI", "cloud.", "cloud.codex", "cli.claude", "Apple", "", "cloud.Google Gemini"})
    EXPECT_EQ(AIEngine::parse(text), std::nullopt) << text;
  // The flag adds the three command-line tools after the cloud providers, 5 + 3 = 8. Checking the
  // last entry of both lists pins that order as well as the counts.
  EXPECT_EQ(AIEngine::all(false).size(), 5u);
  EXPECT_EQ(AIEngine::all(false).back(), AIEngine::cloud(CloudProvider::gemini));
  EXPECT_EQ(AIEngine::all(true).size(), 8u);
  EXPECT_EQ(AIEngine::all(true).back(), AIEngine::commandLine(CommandLineAITool::geminiCLI));
  EXPECT_EQ(AIEngine::commandLine(CommandLineAITool::codex).recipient(), "OpenAI");
  EXPECT_EQ(AIEngine::commandLine(CommandLineAITool::geminiCLI).recipient(), "Google");
  EXPECT_EQ(AIEngine::local().recipient(), std::nullopt);
  // Consent is tied to sending text elsewhere: an engine needs it exactly when it is neither off
  // nor local.
  for (const AIEngine& e : AIEngine::all(true)) EXPECT_EQ(e.needsConsent(), !e.isOff() && !e.isLocal());
  EXPECT_EQ(AIEngine::cloud(CloudProvider::gemini).title(), "Google Gemini (your key)");
}

// The checks have an order. Off wins even when the key is missing, and a missing key is reported
// before missing consent, so nobody is asked to allow an engine that can't run. The local engine
// is ready with consent still false.
TEST(EngineRouting, TheDecisionFollowsOffAvailabilityAndConsent) {
  using K = AIRoute::Kind;
  const AIEngine openAI = AIEngine::cloud(CloudProvider::openAI);
  const auto noKey = AIAvailability::unavailable(AIUnavailableReason::noKey(CloudProvider::openAI));
  const auto ok = AIAvailability::available();
  EXPECT_EQ(AIRouting::route(AIEngine::off(), noKey, false).kind, K::off);
  EXPECT_EQ(AIRouting::route(openAI, noKey, false).kind, K::unavailable);
  EXPECT_EQ(AIRouting::route(openAI, ok, false).kind, K::needsConsent);
  EXPECT_EQ(AIRouting::route(openAI, ok, true).kind, K::ready);
  EXPECT_EQ(AIRouting::route(AIEngine::local(), ok, false).kind, K::ready);
}

TEST(EngineErrors, EachCaseHasItsSentence) {
  using R = AIUnavailableReason;
  // A 500 shows the provider's own body, while a 401 drops it for advice about the key. The local
  // engine has no recipient, so its consent sentence falls back to "The provider". A command's
  // message passes through untouched, its outer spaces included.
  const std::pair<AIFailure, std::string> cases[] = {
      {SibraAIError::http(500, "oops"), "The provider answered 500: oops"},
      {SibraAIError::http(401, "x"), "The provider rejected the key (401). Check it in Settings, AI engine."},
      {SibraAIError::consentDeclined(AIEngine::commandLine(CommandLineAITool::codex)),
       "Nothing was sent. OpenAI isn't allowed yet. Allow it in Settings, AI engine, or pick another engine."},
      {SibraAIError::consentDeclined(AIEngine::local()),
       "Nothing was sent. The provider isn't allowed yet. Allow it in Settings, AI engine, or pick another engine."},
      {SibraAIError::commandFailed("  as built "), "  as built "},
      {SibraAIError::unavailable(R::notSignedIn(CommandLineAITool::codex)),
       "Codex CLI is installed but signed out. Run codex once in a terminal to sign in."},
      {SibraAIError::unavailable(R::notSignedIn(CommandLineAITool::claudeCode)),
       "Claude Code isn't signed in. Run claude and /login."},
      {SibraAIError::unavailable(R::notInstalled(CommandLineAITool::geminiCLI)),
       "Gemini CLI isn't installed. Install the gemini command, then try again."},
      {SibraAIError::unavailable(R::other("own words")), "own words"},
      {SibraAIError::of(SibraAIError::Kind::notJSON), "The AI's answer wasn't in the expected format. Try again."},
  };
  for (const auto& [failure, sentence] : cases) EXPECT_EQ(describe(failure), sentence);
}

// An empty request gives an empty string. The JSON rule stands alone when there are no
// instructions, and a blank line joins the two only when both exist, so neither case starts with
// stray newlines.
TEST(EngineRequests, FullInstructionsFoldTheJSONRuleIn) {
  AIRequest r;
  EXPECT_EQ(r.fullInstructions(), "");
  r.format = AIFormat::json("{\"a\":1}");
  EXPECT_EQ(r.fullInstructions(), "Answer with only JSON, without code fences or any other text, in this shape:\n{\"a\":1}");
  r.instructions = "Name it.";
  EXPECT_EQ(r.fullInstructions(),
            "Name it.\n\nAnswer with only JSON, without code fences or any other text, in this shape:\n{\"a\":1}");
}

// The third answer starts with an array that holds an object and is followed by a lone brace. The
// whole array must come back, not the inner object and not a span stretched to the last brace.
// Results are compared as compact dumps, so spacing in the answer doesn't matter.
TEST(EngineRequests, JSONIsFoundInsideProseAndFences) {
  const std::pair<const char*, const char*> found[] = {
      {"Sure! {\"a\": 1} Hope that helps.", "{\"a\":1}"},
      {"```json\n{\"a\": 1}\n```", "{\"a\":1}"},
      {"[1, {\"b\": 2}] and {", "[1,{\"b\":2}]"},
  };
  for (auto [answer, json] : found) {
    auto value = AIJSON::extract(answer);
    ASSERT_TRUE(std::holds_alternative<pictrove::Json>(value)) << answer;
    EXPECT_EQ(std::get<pictrove::Json>(value).dump(), json);
  }
  // Three ways to fail: braces in the wrong order, no braces at all, and a balanced pair whose
  // content doesn't parse. All end in the same sentence.
  for (const char* answer : {"} before {", "no json here", "{\"a\": }"})
    EXPECT_EQ(describe(std::get<AIFailure>(AIJSON::extract(answer))),
              "The AI's answer wasn't in the expected format. Try again.") << answer;
}

TEST(EngineRequests, ImagesAreDownscaledToTheLimitAsJPEG) {
  // Encodes a plain picture in memory. The string is built with an explicit size because PNG data
  // contains zero bytes, which would cut a string made from the pointer alone.
  auto png = [](int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  };
  // The longer side sets the scale: 1568 / 4000 = 0.392, and 1000 * 0.392 = 392. The second
  // picture is already within the limit and keeps its size, but it still comes back as JPEG
  // although it went in as PNG.
  const std::tuple<int, int, int, int> cases[] = {{4000, 1000, 1568, 392}, {200, 100, 200, 100}};
  for (auto [w, h, ew, eh] : cases) {
    auto image = AIImageCoding::downscaled(png(w, h), 1568);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mimeType, "image/jpeg");
    // FF D8 opens every JPEG, so this checks the bytes themselves and not just the declared type.
    EXPECT_TRUE(image->data.starts_with("\xFF\xD8"));
    const QImage decoded = AIImageCoding::decode(*image);
    EXPECT_EQ(decoded.size(), QSize(ew, eh));
  }
  // Bytes that don't decode as a picture give an empty result.
  EXPECT_FALSE(AIImageCoding::downscaled("not an image", 1568));
}

}  // namespace
}  // namespace sibra
