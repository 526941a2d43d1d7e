/*
 * Checks that send-to-agent destinations and the preferences holding them can be saved as JSON,
 * read back when partly damaged, edited and reordered. A fresh AgentPreferences starts with the
 * four presets, so tests find destinations by index first and then keep their ids. Reading is
 * lenient by member and by list entry, but a destination without a known kind is refused, as is a
 * preferences value that isn't an object.
 */
#include <gtest/gtest.h>

#include "Core/SendToAgent/AgentPreferences.h"

namespace pictrove {
namespace {

// Text that can't be parsed yields a default Json, which the readers under test refuse.
Json parsed(const char* text) { return json::parse(text).value_or(Json()); }

std::vector<std::string> names(const AgentPreferences& p) {
  std::vector<std::string> out;
  for (const auto& d : p.destinations) out.push_back(d.name);
  return out;
}

TEST(AgentDestination, PresetsAndRoundTrip) {
  const auto& presets = AgentDestination::presets();
  ASSERT_EQ(presets.size(), 4u);
  // Preset ids are fixed, not random, because a saved default refers to its destination by id. A
  // changed id would leave such a saved default pointing at nothing.
  EXPECT_EQ(presets[2].id.string(), "6A0C3F1E-4B7D-4C2A-9E51-0D1F2A3B4C03");
  EXPECT_EQ(presets[2].name, "Open in Claude Code");
  EXPECT_EQ(presets[3].kind, AgentDestinationKind::codex);
  EXPECT_EQ(presets[0].prompt, AgentDestination::defaultPrompt);

  // Sets the optional members too, so the dump below shows the complete set.
  AgentDestination custom = AgentDestination::make(Uuid::random(), AgentDestinationKind::customCommand, "Mine");
  custom.folderPath = "~/Desktop";
  custom.terminal = TerminalApp::iTerm;
  custom.command = "open {image}";
  custom.runsInBackground = true;
  Json j = custom.toJson();
  // Comparing the dumped text also pins the order of the members, which comparing Json values
  // might not.
  EXPECT_EQ(json::dump(j), "{\"id\":\"" + custom.id.string() +
                               "\",\"name\":\"Mine\",\"kind\":\"customCommand\",\"prompt\":\"" +
                               std::string(AgentDestination::defaultPrompt) +
                               "\",\"folderPath\":\"~/Desktop\",\"terminal\":\"iTerm\",\"command\":\"open "
                               "{image}\",\"runsInBackground\":true}");
  EXPECT_EQ(AgentDestination::fromJson(j), custom);
  // An unset folder is left out of the object rather than written as null.
  EXPECT_FALSE(presets[0].toJson().contains("folderPath"));
}

TEST(AgentDestination, ReadsMemberByMemberButNeedsAKind) {
  // With just a kind present, name and prompt come from that kind's defaults and the id is a new
  // one.
  auto codex = AgentDestination::fromJson(parsed(R"({"kind":"codex"})"));
  ASSERT_TRUE(codex);
  EXPECT_EQ(codex->name, "Open in Codex");
  EXPECT_EQ(codex->prompt, AgentDestination::defaultPrompt);
  EXPECT_FALSE(codex->folderPath);
  EXPECT_EQ(codex->terminal, TerminalApp::terminal);
  EXPECT_EQ(codex->command, "");
  EXPECT_FALSE(codex->runsInBackground);
  EXPECT_NE(codex->id, Uuid());

  // Each unusable member falls back by itself: the number as name gives the kind's default name,
  // and an unknown terminal gives the standard one. None of them makes the destination unreadable.
  auto odd = AgentDestination::fromJson(parsed(
      R"({"kind":"clipboard","id":"nope","name":7,"prompt":null,"folderPath":3,"terminal":"Kitty","command":[],"runsInBackground":"yes"})"));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->name, "Clipboard prompt");
  EXPECT_EQ(odd->prompt, AgentDestination::defaultPrompt);
  EXPECT_FALSE(odd->folderPath);
  EXPECT_EQ(odd->terminal, TerminalApp::terminal);
  EXPECT_FALSE(odd->runsInBackground);

  // The kind is matched with its case, so "Codex" fails where "codex" works.
  for (const char* bad : {R"({"name":"x"})", R"({"kind":"Codex"})", R"({"kind":3})", "[]", "\"codex\""})
    EXPECT_FALSE(AgentDestination::fromJson(parsed(bad))) << bad;
}

TEST(AgentPreferences, DecodesWithGroupFallbacks) {
  struct Case {
    const char* json;
    std::size_t destinations;
    bool presets;
    bool includeText, includeRepository, includeBrowserAddress;
    bool hasDefault;
  };
  // An empty list stays empty, while a missing list or one of the wrong type gives the presets. A
  // stored default id is kept even if no entry in the list has it; choosing a fallback is left to
  // defaultDestination. Flags of the wrong type take their usual values, which are on for text and
  // repository and off for the browser address.
  const Case cases[] = {
      {"{}", 4, true, true, true, false, false},
      {R"({"destinations":[],"includeText":false,"includeBrowserAddress":true})", 0, false, false, true, true, false},
      // Unreadable entries are skipped one by one; only a list with nothing
      // readable left falls back to the presets.
      {R"({"destinations":[{"kind":"codex"},{"kind":"robot"}]})", 1, false, true, true, false, false},
      {R"({"destinations":[7,{"kind":"customCommand"},null,{"name":"x"},{"kind":"clipboard"}]})", 2, false, true, true,
       false, false},
      {R"({"destinations":[{"kind":"robot"},"codex"]})", 4, true, true, true, false, false},
      {R"({"destinations":[{"kind":"codex"}],"defaultDestinationID":"6A0C3F1E-4B7D-4C2A-9E51-0D1F2A3B4C01"})", 1,
       false, true, true, false, true},
      {R"({"destinations":{},"defaultDestinationID":12,"includeText":null,"includeRepository":"no"})", 4, true, true,
       true, false, false},
  };
  for (const auto& c : cases) {
    auto p = AgentPreferences::fromJson(parsed(c.json));
    // Ends the test before the optional is dereferenced below.
    ASSERT_TRUE(p) << c.json;
    EXPECT_EQ(p->destinations.size(), c.destinations) << c.json;
    // The count alone can't tell four presets from four other destinations, hence the full
    // comparison.
    EXPECT_EQ(p->destinations == AgentDestination::presets(), c.presets) << c.json;
    EXPECT_EQ(p->includeText, c.includeText) << c.json;
    EXPECT_EQ(p->includeRepository, c.includeRepository) << c.json;
    EXPECT_EQ(p->includeBrowserAddress, c.includeBrowserAddress) << c.json;
    EXPECT_EQ(p->defaultDestinationID.has_value(), c.hasDefault) << c.json;
  }
  EXPECT_FALSE(AgentPreferences::fromJson(parsed("[1]")));
  EXPECT_FALSE(AgentPreferences::fromJson(Json()));

  // Until a default is chosen its member is absent from the JSON. Choosing the second preset
  // stores the id ending in 02.
  AgentPreferences p;
  EXPECT_EQ(json::dump(p.toJson()).find("defaultDestinationID"), std::string::npos);
  p.makeDefault(p.destinations[1].id);
  p.add(AgentDestinationKind::customCommand);
  p.includeBrowserAddress = true;
  Json j = p.toJson();
  EXPECT_EQ(j["defaultDestinationID"], "6A0C3F1E-4B7D-4C2A-9E51-0D1F2A3B4C02");
  EXPECT_EQ(AgentPreferences::fromJson(j), p);
}

TEST(AgentPreferences, OneUnreadableDestinationCostsNoOther) {
  AgentPreferences mine;
  Uuid custom = mine.add(AgentDestinationKind::customCommand);
  mine.makeDefault(custom);
  Json stored = mine.toJson();
  // Puts an entry of unknown kind at index 1, between readable ones, so reading must skip it
  // without losing or reordering its neighbours. The custom destination at the end must also keep
  // its id, or the default would no longer find it.
  stored["destinations"].insert(stored["destinations"].begin() + 1, parsed(R"({"kind":"cursorAgent","name":"New"})"));

  auto read = AgentPreferences::fromJson(stored);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, mine);
  EXPECT_EQ(read->defaultDestination()->id, custom);
  EXPECT_EQ(AgentPreferences::fromJson(read->toJson()), mine);  // and it survives the next save
}

TEST(AgentPreferences, EditingKeepsNamesUniqueAndTheDefaultSound) {
  AgentPreferences p;
  // Ids are copied up front because adding, duplicating and removing shift the indexes.
  const Uuid clipboard = p.destinations[0].id, codex = p.destinations[3].id;

  p.add(AgentDestinationKind::customCommand);
  Uuid second = p.add(AgentDestinationKind::customCommand);
  EXPECT_EQ(p.destination(second)->command, "xdg-open {image}");
  // A copy goes directly after its source. The second copy therefore lands before the first, which
  // is why "copy 2" precedes "copy" in the expected names.
  auto copy1 = p.duplicate(codex);
  auto copy2 = p.duplicate(codex);
  ASSERT_TRUE(copy1 && copy2);
  EXPECT_EQ(names(p), (std::vector<std::string>{"Clipboard prompt", "Markdown file and image", "Open in Claude Code",
                                                 "Open in Codex", "Open in Codex copy 2", "Open in Codex copy",
                                                 "Custom command", "Custom command 2"}));
  EXPECT_FALSE(p.duplicate(Uuid::random()));

  // With nothing chosen, the first destination serves as the default.
  EXPECT_EQ(p.defaultDestination()->id, clipboard);
  p.makeDefault(codex);
  // An unknown id is ignored and the earlier choice stands.
  p.makeDefault(Uuid::random());
  EXPECT_EQ(p.defaultDestination()->id, codex);
  // Removing the default also clears the stored id, so the first destination takes over again.
  p.remove(codex);
  EXPECT_FALSE(p.defaultDestinationID);
  EXPECT_EQ(p.defaultDestination()->id, clipboard);

  // The update finds its target by id, so changing the name on a copy is enough to rename the
  // stored one.
  AgentDestination renamed = *p.destination(second);
  renamed.name = "Renamed";
  p.update(renamed);
  EXPECT_EQ(p.destination(second)->name, "Renamed");

  // Writing the field directly skips the check in makeDefault. The lookup must still cope with an
  // id that matches nothing, and with an empty list, where there is no default at all.
  p.defaultDestinationID = Uuid::random();
  EXPECT_EQ(p.defaultDestination()->id, clipboard);
  p.destinations.clear();
  EXPECT_FALSE(p.defaultDestination());
}

TEST(AgentPreferences, MoveClampsToTheList) {
  struct Case { std::size_t from; int offset; std::vector<std::size_t> order; };
  // The order lists preset indexes after the move. Moving 0 by 10 stops at the last place and
  // gives 1, 2, 3, 0; moving 3 by -2 puts it at index 1 and pushes 1 and 2 down.
  const Case cases[] = {
      {0, -1, {0, 1, 2, 3}},
      {3, 1, {0, 1, 2, 3}},
      {0, 10, {1, 2, 3, 0}},
      {3, -2, {0, 3, 1, 2}},
      {1, 1, {0, 2, 1, 3}},
  };
  for (const auto& c : cases) {
    AgentPreferences p;
    p.move(p.destinations[c.from].id, c.offset);
    // Moving an unknown id must change nothing, so it runs before the order is compared.
    p.move(Uuid::random(), 1);
    for (std::size_t i = 0; i < c.order.size(); ++i)
      EXPECT_EQ(p.destinations[i], AgentDestination::presets()[c.order[i]]) << c.from << " by " << c.offset;
  }
}

}  // namespace
}  // namespace pictrove
