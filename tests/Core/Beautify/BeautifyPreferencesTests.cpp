/*
 * Checks the stored list of presets: its defaults, looking up, saving, renaming and removing by
 * name or identifier, and its JSON form. Names are compared without regard to case and after
 * trimming, and identifiers stay the same when a preset's look or name changes. The tests compare
 * whole values before and after a refused or pointless call, to show that it changes nothing.
 */
#include <gtest/gtest.h>

#include "Core/Beautify/BeautifyGradient.h"
#include "Core/Beautify/BeautifyPreferences.h"

namespace pictrove {
namespace {

// These are the identifiers of the first three built-in presets, in list order. The parse result
// is dereferenced unchecked, so the texts must stay well formed.
const Uuid meadowID = *Uuid::parse("6F1C2A10-0000-4000-8000-000000000001");
const Uuid xPostID = *Uuid::parse("6F1C2A10-0000-4000-8000-000000000002");
const Uuid readmeID = *Uuid::parse("6F1C2A10-0000-4000-8000-000000000003");

std::vector<std::string> names(const BeautifyPreferences& prefs) {
  std::vector<std::string> out;
  for (const auto& p : prefs.presets) out.push_back(p.name);
  return out;
}

// An empty text stands for success, so a rename can be checked in one line whether it works or is
// refused.
std::string errorOf(const std::optional<BeautifyNameError>& error) { return error ? error->message : ""; }

TEST(BeautifyPreferences, DefaultsHoldTheBuiltInPresets) {
  BeautifyPreferences prefs;
  EXPECT_FALSE(prefs.enabled);
  EXPECT_FALSE(prefs.autoApply);
  EXPECT_FALSE(prefs.defaultPresetID);
  EXPECT_EQ(names(prefs), (std::vector<std::string>{"Meadow", "X post", "README", "Wallpaper"}));
  EXPECT_EQ(prefs.presets[1].id, xPostID);
  // The preset takes its background from the second gradient, but the JSON below holds the two
  // colours and not the gradient's name.
  EXPECT_EQ(prefs.presets[1].style.background, BeautifyGradient::presets()[1].background());
  EXPECT_EQ(json::dump(prefs.presets[1].style.toJson()),
            R"({"padding":80,"background":"gradient:#386545,#172D25","cornerRadius":16,"shadow":32,"size":"1600x900"})");
  EXPECT_EQ(json::dump(prefs.presets[2].style.toJson()),
            R"({"padding":32,"background":"transparent","cornerRadius":10,"shadow":16,"size":"1280w"})");
  EXPECT_EQ(prefs.defaultPreset()->name, "Meadow");
}

TEST(BeautifyPreferences, DefaultPresetFollowsTheIdAndDeletion) {
  BeautifyPreferences prefs;
  prefs.defaultPresetID = readmeID;
  EXPECT_EQ(prefs.defaultPreset()->name, "README");
  // Removing the preset that is the default also clears the identifier, so the choice falls back
  // to the first in the list.
  prefs.remove(readmeID);
  EXPECT_FALSE(prefs.defaultPresetID);
  EXPECT_EQ(prefs.defaultPreset()->name, "Meadow");
  EXPECT_EQ(names(prefs), (std::vector<std::string>{"Meadow", "X post", "Wallpaper"}));

  prefs.defaultPresetID = Uuid::random();  // dangling
  EXPECT_EQ(prefs.defaultPreset()->name, "Meadow");
  // The dangling identifier is part of the copy: removing an unknown preset must leave even that
  // as it was.
  auto before = prefs;
  prefs.remove(Uuid::random());
  EXPECT_EQ(prefs, before);
  prefs.presets.clear();
  EXPECT_FALSE(prefs.defaultPreset());
}

TEST(BeautifyPreferences, LookupTrimsOnlySpacesAndTabs) {
  BeautifyPreferences prefs;
  struct Case { const char* name; std::optional<std::string> found; };
  // The ideographic space U+3000 is trimmed too, but a line break isn't, and a space inside the
  // name counts. An empty name finds nothing.
  const Case cases[] = {
      {"readme", "README"}, {" \tReadMe\u3000", "README"}, {"read me", {}}, {"README\n", {}}, {"", {}},
  };
  for (const auto& c : cases) {
    auto preset = prefs.preset(c.name);
    EXPECT_EQ(preset ? std::optional(preset->name) : std::nullopt, c.found) << c.name;
  }
}

TEST(BeautifyPreferences, NameRule) {
  const std::string sixty(60, 'a');
  // Each "e" with its accent is two code points and three bytes, so this is 120 code points and
  // 180 bytes. It must still pass as 60 characters.
  const std::string sixtyAccented = [] {
    std::string s;
    for (int i = 0; i < 60; ++i) s += "e\u0301";  // one character each
    return s;
  }();
  // The result is the cleaned name or, if refused, the message. Line breaks are trimmed here,
  // unlike in a lookup; 60 characters pass and 61 don't.
  struct Case { std::string name; std::string result; bool refused; };
  const Case cases[] = {
      {"  Launch\n", "Launch", false},
      {" \n\t ", "Give the preset a name.", true},
      {sixty, sixty, false},
      {sixtyAccented, sixtyAccented, false},
      {sixty + "b", "Keep the name under 60 characters.", true},
  };
  for (const auto& c : cases) {
    auto result = BeautifyPreferences::validName(c.name);
    if (c.refused) {
      ASSERT_TRUE(std::holds_alternative<BeautifyNameError>(result)) << c.name;
      EXPECT_EQ(std::get<BeautifyNameError>(result).message, c.result);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.name;
      EXPECT_EQ(std::get<std::string>(result), c.result);
    }
  }
}

TEST(BeautifyPreferences, SavingReplacesByNameOrAppends) {
  BeautifyPreferences prefs;
  BeautifyStyle look(5, BeautifyBackground::wallpaper(), 6, 7, BeautifySize::fixedWidth(900));

  // Trimmed and compared without case, this is the existing "X post". Only its style is replaced:
  // it keeps its place, its identifier and its own spelling.
  auto saved = prefs.save(look, "  X POST ");
  ASSERT_TRUE(std::holds_alternative<BeautifyPreset>(saved));
  EXPECT_EQ(std::get<BeautifyPreset>(saved).id, xPostID);
  EXPECT_EQ(prefs.presets[1].name, "X post");
  EXPECT_EQ(prefs.presets[1].style, look);
  EXPECT_EQ(prefs.presets.size(), 4u);

  auto added = prefs.save(look, " Launch ");
  ASSERT_TRUE(std::holds_alternative<BeautifyPreset>(added));
  EXPECT_EQ(prefs.presets.size(), 5u);
  EXPECT_EQ(prefs.presets.back(), std::get<BeautifyPreset>(added));
  EXPECT_EQ(prefs.presets.back().name, "Launch");
  // A new preset needs an identifier of its own, or an operation by identifier could hit a
  // built-in one.
  for (int i = 0; i < 4; ++i) EXPECT_NE(prefs.presets.back().id, BeautifyPreset::builtIn()[i].id);
  // Saving a preset doesn't make it the default.
  EXPECT_FALSE(prefs.defaultPresetID);

  auto before = prefs;
  auto refused = prefs.save(look, "\n ");
  ASSERT_TRUE(std::holds_alternative<BeautifyNameError>(refused));
  EXPECT_EQ(std::get<BeautifyNameError>(refused).message, "Give the preset a name.");
  EXPECT_EQ(prefs, before);
}

TEST(BeautifyPreferences, Renaming) {
  BeautifyPreferences prefs;
  // A preset doesn't clash with itself, so changing only the case of its name is allowed.
  EXPECT_EQ(errorOf(prefs.rename(meadowID, "meadow")), "");
  EXPECT_EQ(prefs.presets[0].name, "meadow");

  auto before = prefs;
  // The clash is found with "Wallpaper", and the message quotes the name as typed, without its
  // outer spaces.
  EXPECT_EQ(errorOf(prefs.rename(meadowID, " wallpaper ")), "There is already a preset called wallpaper.");
  // An unknown identifier is no error and changes nothing. The name is checked before the preset
  // is looked for, so a blank name is refused even then.
  EXPECT_EQ(errorOf(prefs.rename(Uuid::random(), "Fresh")), "");
  EXPECT_EQ(errorOf(prefs.rename(Uuid::random(), "  ")), "Give the preset a name.");
  EXPECT_EQ(prefs, before);

  EXPECT_EQ(errorOf(prefs.rename(readmeID, " Docs\t")), "");
  EXPECT_EQ(prefs.presets[2].name, "Docs");
}

TEST(BeautifyPreferences, DecodesKeyByKey) {
  struct Case { const char* json; std::size_t presets; bool enabled; bool hasDefaultID; };
  // A key that is missing or of the wrong type falls back to its own default and leaves the others
  // alone. An empty list is readable and stays empty, whereas an unreadable one gives the four
  // built-in presets. An empty style object is accepted, but an array in its place isn't.
  const Case cases[] = {
      {R"({})", 4, false, false},
      {R"({"enabled":"yes","defaultPresetID":7})", 4, false, false},
      {R"({"enabled":true,"presets":[],"defaultPresetID":"6f1c2a10-0000-4000-8000-000000000003"})", 0, true, true},
      // One preset lacking its name makes the whole list unreadable.
      {R"({"presets":[{"id":"6F1C2A10-0000-4000-8000-0000000000AA","style":{}}]})", 4, false, false},
      {R"({"presets":[{"id":"6F1C2A10-0000-4000-8000-0000000000AA","name":"Mine","style":[]}]})", 4, false, false},
      {R"({"presets":[{"id":"nope","name":"Mine","style":{}}]})", 4, false, false},
      {R"({"presets":[{"id":"6F1C2A10-0000-4000-8000-0000000000AA","name":"Mine","style":{}}]})", 1, false, false},
  };
  for (const auto& c : cases) {
    auto prefs = BeautifyPreferences::fromJson(Json::parse(c.json));
    ASSERT_TRUE(prefs) << c.json;
    EXPECT_EQ(prefs->presets.size(), c.presets) << c.json;
    EXPECT_EQ(prefs->enabled, c.enabled) << c.json;
    EXPECT_EQ(prefs->defaultPresetID.has_value(), c.hasDefaultID) << c.json;
  }
  // Only a value that isn't an object is refused as a whole.
  EXPECT_FALSE(BeautifyPreferences::fromJson(Json("beautify")));
  EXPECT_FALSE(BeautifyPreferences::fromJson(Json::parse(R"({"presets":[]})"))->defaultPreset());
}

TEST(BeautifyPreferences, EncodesEveryKeyInOrder) {
  BeautifyPreferences prefs;
  prefs.presets.resize(1);
  // The text fixes the order of the keys. defaultPresetID is left out while it is unset, which is
  // why it is set below before the round trip.
  EXPECT_EQ(json::dump(prefs.toJson()),
            R"({"enabled":false,"presets":[{"id":"6F1C2A10-0000-4000-8000-000000000001","name":"Meadow",)"
            R"("style":{"padding":64,"background":"gradient:#EDF2E5,#B5D39B","cornerRadius":12,"shadow":24,)"
            R"("size":"original"}}],"autoApply":false})");
  prefs.enabled = true;
  prefs.autoApply = true;
  prefs.defaultPresetID = readmeID;
  // Zeros, a translucent colour and a canvas at both ends of the size range must come back from
  // JSON unchanged.
  prefs.presets.front().style = BeautifyStyle(0, BeautifyBackground::solid(*BeautifyColor::fromHex("#12345678")), 0,
                                              0, BeautifySize::canvas(16, 8192));
  Json encoded = prefs.toJson();
  EXPECT_EQ(encoded["defaultPresetID"], "6F1C2A10-0000-4000-8000-000000000003");
  EXPECT_EQ(BeautifyPreferences::fromJson(encoded), prefs);
}

}  // namespace
}  // namespace pictrove
