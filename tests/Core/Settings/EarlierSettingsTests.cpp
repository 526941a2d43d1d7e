// A defaults.json written by an earlier version reads with every value the
// person set, and is written back with them: new defaults only reach what
// they never changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Core/Agents/AgentSettings.h"
#include "Core/Base/FileDefaultsStore.h"
#include "Core/Settings/CapturePreferences.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/TestData.h"

namespace pictrove {
namespace {

Json readJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  return Json::parse(in);
}

// Every value of `before` is in `after` at the same place, except at `changed`.
void expectKept(const Json& before, const Json& after, const std::string& where, const std::set<std::string>& changed,
                std::vector<std::string>& differences) {
  if (changed.contains(where)) return;
  if (before.is_object() && after.is_object()) {
    for (const auto& [key, value] : before.items()) {
      if (!after.contains(key)) differences.push_back(where + "/" + key + " is gone");
      else expectKept(value, after.at(key), where + "/" + key, changed, differences);
    }
  } else if (before.is_array() && after.is_array() && before.size() == after.size()) {
    for (std::size_t i = 0; i < before.size(); ++i)
      expectKept(before.at(i), after.at(i), where + "/" + std::to_string(i), changed, differences);
  } else if (before != after) {
    differences.push_back(where + ": " + before.dump() + " became " + after.dump());
  }
}

TEST(EarlierSettings, KeepEveryValueThePersonSetAndTakeTheNewDefaultsForTheRest) {
  const std::filesystem::path fixture = testData("settings/defaults-before.json");
  TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "pictrove" / "defaults.json";
  std::filesystem::create_directories(file.parent_path());
  std::filesystem::copy_file(fixture, file);
  const Json before = readJson(file);

  {
    FileDefaultsStore store(file);
    CapturePreferences p = CapturePreferences::load(store);
    // The changed shortcut, and the earlier defaults the record holds, stay.
    EXPECT_EQ(p.hotkeys.at(HotkeyAction::captureArea).description(), "ctrl+option+4");
    EXPECT_EQ(p.hotkeys.at(HotkeyAction::showHistory).description(), "ctrl+shift+h");
    EXPECT_EQ(p.hotkeys.at(HotkeyAction::sendToAgent).description(), "ctrl+shift+a");
    EXPECT_FALSE(p.hotkeys.contains(HotkeyAction::captureBar));
    EXPECT_EQ(p.actions.hotkeys.at(ActionID::commandPalette).description(), "ctrl+shift+k");
    EXPECT_EQ(p.saveFolderPath, "~/Shots");
    EXPECT_EQ(p.measure.rulerCopyUnit, MeasureUnit::points);
    // The edited prompt stays; the one nobody edited is today's default.
    const auto& destinations = p.agent.destinations;
    ASSERT_EQ(destinations.size(), 3u);
    EXPECT_EQ(destinations[0].prompt, AgentDestination::defaultPrompt);
    EXPECT_EQ(destinations[1].prompt, "Here is a screenshot from my Mac. Find the layout bug.");
    EXPECT_EQ(destinations[2].prompt, AgentDestination::defaultPrompt);
    EXPECT_EQ(destinations[2].command, "open -a Preview {image}");
    EXPECT_EQ(AgentSettings::load(store).requestsPerMinute, 12);
    p.save(store);
  }

  const Json after = readJson(file);
  std::vector<std::string> differences;
  expectKept(before, after, "",
             {"/preferences.v1/agent/destinations/0/prompt", "/preferences.v1/agent/destinations/2/prompt"},
             differences);
  EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
  const Json& saved = after.at("preferences.v1").at("agent").at("destinations");
  EXPECT_EQ(saved.at(0).at("prompt").get<std::string>(), AgentDestination::defaultPrompt);
}

}  // namespace
}  // namespace pictrove
