/*
 * Checks how an AI feature is matched to the providers that carry out its actions, and the small
 * types this rests on. The routing rule is written a second time in performer() and needs(), and
 * the first test holds AIRouter against that copy for each feature, switch position and mix of
 * provider states. A change to the routing therefore has to be made in these two helpers as well.
 * The later tests cover an empty availability map, the wording and equality of availability
 * values, and the split of actions among providers.
 */
#include <gtest/gtest.h>

#include <set>

#include "Core/AI/AIProvider.h"
#include "Core/AI/AIRouter.h"

namespace pictrove {
namespace {

using Availability = std::optional<ProviderAvailability>;  // nullopt: no entry in the map

// The provider each action is sent to, and what each feature needs.
AIProviderID performer(AIAction action) {
  switch (action) {
    case AIAction::recognizeText:
    case AIAction::detectFaces: return AIProviderID::vision;
    case AIAction::transcribe: return AIProviderID::speech;
    case AIAction::translate: return AIProviderID::translation;
  }
  // Reached only by a value outside the cases above; with no default label, the compiler can warn
  // when a new action is missing here.
  return AIProviderID::vision;
}

std::vector<AIAction> needs(AIFeature feature) {
  switch (feature) {
    case AIFeature::autoRedact: return {AIAction::recognizeText, AIAction::detectFaces};
    case AIFeature::captions: return {AIAction::transcribe};
    case AIFeature::translate: return {AIAction::recognizeText, AIAction::translate};
    // A newly added feature lands here without notice and is then expected to need text
    // recognition alone.
    default: return {AIAction::recognizeText};
  }
}

TEST(AIRouter, EveryFeatureSwitchAndAvailabilityCombination) {
  // Five states for each of three providers give 125 mixes, each tried with the switch off and on.
  // The first state leaves the provider out of the map, which must have the same effect as being
  // unavailable.
  const Availability states[] = {std::nullopt, ProviderAvailability::unavailable(ProviderUnavailableReason::notSupportedOnThisMac()),
                                 ProviderAvailability::unavailable(ProviderUnavailableReason::other("Busy")),
                                 ProviderAvailability::available(), ProviderAvailability::needsDownload()};
  const std::size_t n = std::size(states);
  for (AIFeature feature : allCases<AIFeature>())
    for (bool on : {false, true})
      for (std::size_t v = 0; v < n; ++v)
        for (std::size_t s = 0; s < n; ++s)
          for (std::size_t t = 0; t < n; ++t) {
            AIPreferences preferences;
            preferences.set(feature, on);
            const Availability chosen[] = {states[v], states[s], states[t]};
            ProviderAvailabilityMap map;
            std::set<AIProviderID> usable;
            for (AIProviderID id : allCases<AIProviderID>()) {
              // The id's value is the index, so ids must run from 0 to 2; another provider needs
              // another loop and another entry in chosen.
              const Availability& a = chosen[static_cast<int>(id)];
              if (a) map[id] = *a;
              // A provider that still has to download something counts as usable.
              if (a && a->kind != ProviderAvailability::Kind::unavailable) usable.insert(id);
            }
            // The three digits are indexes into states: 034 means no entry for id 0, available for
            // id 1 and a download needed for id 2.
            const std::string where = std::string(toString(feature)) + (on ? " on " : " off ") +
                                      std::to_string(v) + std::to_string(s) + std::to_string(t);
            bool all = true;
            for (AIAction action : allCases<AIAction>()) {
              auto wanted = needs(feature);
              bool needed = std::ranges::find(wanted, action) != wanted.end();
              std::optional<AIProviderID> expected;
              // A ready provider is not enough: with the switch off, or for an action the feature
              // doesn't need, the answer has to be empty.
              if (on && needed && usable.contains(performer(action))) expected = performer(action);
              if (needed && !expected) all = false;
              EXPECT_EQ(AIRouter::provider(action, feature, preferences, map), expected) << where << " " << toString(action);
            }
            // One missing provider blocks the whole feature. With translate on, vision ready and
            // translation unavailable, recognizeText still gets vision, yet canRun() is false.
            EXPECT_EQ(AIRouter::canRun(feature, preferences, map), on && all) << where;
          }
}

TEST(AIRouter, SwitchesOnWithoutAnswersRunNothing) {
  AIPreferences all;
  for (AIFeature f : allCases<AIFeature>()) all.set(f, true);
  for (AIFeature f : allCases<AIFeature>()) {
    EXPECT_FALSE(AIRouter::canRun(f, all, {})) << toString(f);
    for (AIAction a : allCases<AIAction>()) EXPECT_FALSE(AIRouter::provider(a, f, all, {}));
  }
  ProviderAvailabilityMap ready{{AIProviderID::speech, ProviderAvailability::available()}};
  // Speech is ready and the switch is on, but copyText doesn't need transcribe, so no provider is
  // given.
  EXPECT_FALSE(AIRouter::provider(AIAction::transcribe, AIFeature::copyText, all, ready));
  EXPECT_EQ(AIRouter::provider(AIAction::transcribe, AIFeature::captions, all, ready), AIProviderID::speech);
}

TEST(ProviderAvailability, MessagesAndEquality) {
  using R = ProviderUnavailableReason;
  using A = ProviderAvailability;
  struct Case { A availability; bool usable; const char* message; };
  const Case cases[] = {
      {A::available(), true, "Ready"},
      {A::needsDownload(), true, "Ready. This computer downloads the language files the first time."},
      {A::unavailable(R::notSupportedOnThisMac()), false, "Not available on this computer."},
      {A::unavailable(R::languageNotSupported("Klingon")), false, "Klingon isn't supported yet."},
      {A::unavailable(R::other("Model files are missing")), false, "Model files are missing"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.availability.isUsable(), c.usable) << c.message;
    EXPECT_EQ(c.availability.message(), c.message);
  }
  EXPECT_NE(A::available(), A::needsDownload());
  EXPECT_EQ(A::unavailable(R::other("x")), A::unavailable(R::other("x")));
  EXPECT_NE(A::unavailable(R::other("x")), A::unavailable(R::other("y")));
  // The kind of reason is compared as well as its text.
  EXPECT_NE(A::unavailable(R::other("x")), A::unavailable(R::languageNotSupported("x")));
  // A reason counts only with the unavailable kind; one left in an available value must not make
  // it unequal.
  EXPECT_EQ((A{A::Kind::available, R::other("ignored")}), A::available());
}

TEST(AIProviderID, TitlesActionsAndIds) {
  // Leaves actions() to the base class, which has to find the list from id().
  struct Fixed : AIProvider {
    AIProviderID id() const override { return AIProviderID::translation; }
    ProviderAvailability availability() override { return ProviderAvailability::needsDownload(); }
  } provider;
  // begin() and end() come from two separate calls, so actions() has to hand out the same lasting
  // storage both times.
  EXPECT_EQ(std::vector<AIAction>(provider.actions().begin(), provider.actions().end()),
            std::vector<AIAction>{AIAction::translate});
  EXPECT_EQ(title(AIProviderID::vision), "Text and faces (Vision)");
  EXPECT_EQ(title(AIProviderID::speech), "Speech to text");
  EXPECT_EQ(title(AIProviderID::translation), "Translation");
  // Every action belongs to exactly one provider.
  for (AIAction a : allCases<AIAction>()) {
    // Zero owners would leave an action that no provider performs; two would make its route
    // ambiguous.
    int owners = 0;
    for (AIProviderID p : allCases<AIProviderID>()) owners += std::ranges::count(actions(p), a);
    EXPECT_EQ(owners, 1) << toString(a);
  }
  AIProviderID parsed{};
  // Case matters when an id is parsed: the capital V is enough to refuse the name.
  EXPECT_FALSE(fromString("Vision", parsed));
  EXPECT_TRUE(fromString("speech", parsed));
  EXPECT_EQ(parsed, AIProviderID::speech);
}

}  // namespace
}  // namespace pictrove
