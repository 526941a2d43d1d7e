#include <gtest/gtest.h>

#include "Core/AI/AIPreferences.h"

namespace pictrove {
namespace {

Json parsed(const char* text) { return json::parse(text).value_or(Json()); }

TEST(AIPreferences, DecodesKeyByKey) {
  AIPreferences captionsOff;
  captionsOff.search = true;
  AIPreferences srt;
  srt.captionFormat = CaptionFormat::srt;
  AIPreferences empty;
  empty.translationLanguage = "";
  AIPreferences legacy;
  legacy.legacyCommandLineNames = true;
  legacy.legacyCommandLineTool = "codex";

  struct Case { const char* json; AIPreferences expected; };
  const Case cases[] = {
      {"{}", {}},
      {R"({"unknown":true,"legacyCommandLineNames":true})", {}},
      {R"({"captions":"yes","search":true})", captionsOff},
      {R"({"captionFormat":"srt"})", srt},
      {R"({"captionFormat":"SRT"})", {}},
      {R"({"captionFormat":2})", {}},
      {R"({"translationLanguage":5})", {}},
      {R"({"translationLanguage":""})", empty},
      {R"({"translationLanguage":null,"commandLineTool":null})", {}},
      {R"({"commandLineNames":true,"commandLineTool":"codex","askAI":1})", legacy},
  };
  for (const auto& c : cases) EXPECT_EQ(AIPreferences::fromJson(parsed(c.json)), c.expected) << c.json;
  EXPECT_FALSE(AIPreferences::fromJson(parsed("[]")));
  EXPECT_FALSE(AIPreferences::fromJson(parsed("\"ai\"")));
}

TEST(AIPreferences, EncodesEveryKeyInOrderAndLeavesAbsentTextsOut) {
  EXPECT_EQ(json::dump(AIPreferences().toJson()),
            R"({"copyText":false,"autoRedact":false,"smartNames":false,"captions":false,"captionFormat":"vtt",)"
            R"("translate":false,"search":false,"askAI":false,"explainErrors":false,"commandLineNames":false})");
  AIPreferences all;
  for (AIFeature f : allCases<AIFeature>()) all.set(f, true);
  all.askAI = all.explainErrors = all.legacyCommandLineNames = true;
  all.captionFormat = CaptionFormat::srt;
  all.translationLanguage = "de";
  all.legacyCommandLineTool = "gemini";
  Json j = all.toJson();
  EXPECT_EQ(j.size(), 12u);
  EXPECT_EQ(j["commandLineTool"], "gemini");
  EXPECT_EQ(AIPreferences::fromJson(j), all);
  EXPECT_EQ(AIPreferences::fromJson(AIPreferences().toJson()), AIPreferences());
}

TEST(AIPreferences, SwitchesAndLanguages) {
  for (AIFeature f : allCases<AIFeature>()) {
    AIPreferences p;
    p.set(f, true);
    for (AIFeature g : allCases<AIFeature>()) EXPECT_EQ(p.isOn(g), g == f) << toString(f) << " " << toString(g);
    EXPECT_FALSE(p.askAI || p.explainErrors);
    EXPECT_EQ(p.showsRedactButton(), f == AIFeature::copyText || f == AIFeature::autoRedact);
  }
  EXPECT_FALSE(AIPreferences().showsRedactButton());

  AIPreferences p;
  EXPECT_EQ(p.translationTarget({"fr-CA", "en-US"}), "fr-CA");
  EXPECT_EQ(p.translationTarget({}), "en");
  for (const char* c : {"C", "C.UTF-8", "POSIX", "C@euro"}) EXPECT_EQ(p.translationTarget({c, "fr"}), "en") << c;
  EXPECT_EQ(p.translationTarget({"ca-ES"}), "ca-ES") << "Catalan is a language";
  p.translationLanguage = "";
  EXPECT_EQ(p.translationTarget({}), "en");
  p.translationLanguage = "xx-nonsense";
  EXPECT_EQ(p.translationTarget({"fr"}), "xx-nonsense");

  struct Case { std::optional<std::string> a; const char* b; bool same; };
  const Case cases[] = {
      {"en-US", "en_GB", true}, {"EN", "en", true}, {"zh-Hans", "zh-Hant", true}, {"_-pt", "pt-BR", true},
      {std::nullopt, "en", false}, {"", "", false}, {"-_", "-", false}, {"en", "", false}, {"de", "da", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AIPreferences::sameLanguage(c.a, c.b), c.same) << c.a.value_or("(none)") << " " << c.b;
}

TEST(AIFeature, CatalogueAndRawValues) {
  AIFeature f{};
  EXPECT_FALSE(fromString("askAI", f));
  EXPECT_FALSE(fromString("explainErrors", f));
  EXPECT_TRUE(fromString("autoRedact", f));
  EXPECT_EQ(std::vector<AIAction>(actions(f).begin(), actions(f).end()),
            (std::vector<AIAction>{AIAction::recognizeText, AIAction::detectFaces}));
  EXPECT_EQ(actions(AIFeature::captions)[0], AIAction::transcribe);
  EXPECT_EQ(title(AIFeature::search), "Search recent captures by their text");
  EXPECT_EQ(title(CaptionFormat::srt), "SubRip (.srt)");
  EXPECT_EQ(fileExtension(CaptionFormat::vtt), "vtt");
}

}  // namespace
}  // namespace pictrove
