#include <gtest/gtest.h>

#include <filesystem>

#include "Core/Base/FileDefaultsStore.h"
#include "Platform/Wayland/Portals/ScreenCastTokens.h"

namespace pictrove {
namespace {

// Tokens as the portal hands them out.
const std::string first = "0f8e4b8a-1c2d-4e5f-9a0b-1c2d3e4f5a6b";
const std::string other = "7c6d5e4f-3a2b-4c1d-8e9f-0a1b2c3d4e5f";
const std::string second = "A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D";

// Each output keeps the last token the desktop gave for it; a used one is
// forgotten, the next one replaces it, and nothing else in the settings moves.
TEST(ScreenCastTokens, EachOutputKeepsItsLatestTokenBesideTheOtherSettings) {
  MemoryDefaultsStore settings({{"preferences.v1", Json{{"saveFolderPath", "/x"}}}});
  EXPECT_FALSE(ScreenCastTokens::forOutput(settings, "Meta-0"));

  ScreenCastTokens::keep(settings, "Meta-0", first);
  ScreenCastTokens::keep(settings, "Meta-1", other);
  EXPECT_EQ(ScreenCastTokens::forOutput(settings, "Meta-0"), first);
  ScreenCastTokens::keep(settings, "Meta-0", second);
  EXPECT_EQ(ScreenCastTokens::forOutput(settings, "Meta-0"), second);
  EXPECT_EQ(ScreenCastTokens::forOutput(settings, "Meta-1"), other);

  ScreenCastTokens::keep(settings, "Meta-0", std::nullopt);
  EXPECT_FALSE(ScreenCastTokens::forOutput(settings, "Meta-0"));
  EXPECT_EQ(ScreenCastTokens::forOutput(settings, "Meta-1"), other);
  ScreenCastTokens::keep(settings, "Meta-1", "");
  EXPECT_FALSE(settings.value(ScreenCastTokens::key)) << "an empty record is removed";
  EXPECT_EQ(settings.values().size(), 1u);
  EXPECT_EQ(settings.record("preferences.v1"), (Json{{"saveFolderPath", "/x"}}));
}

// What another version or a person left under the key is read as no token
// and replaced by a record of tokens; the settings file keeps them across runs.
TEST(ScreenCastTokens, OddValuesReadAsNoneAndTokensOutliveTheRun) {
  // Words the portal never hands out, which it would refuse: 3 MB of text,
  // a UUID with a NUL in it or cut short, anything but a UUID.
  const std::string huge(3 * 1024 * 1024, 'x');
  std::string withNul = first;
  withNul[9] = '\0';
  for (Json odd : {Json("a string"), Json(3), Json::array({"Meta-0"}), Json{{"Meta-0", 5}}, Json{{"Meta-0", ""}},
                   Json{{"Meta-0", huge}}, Json{{"Meta-0", withNul}}, Json{{"Meta-0", first.substr(1)}},
                   Json{{"Meta-0", first + " "}}, Json{{"Meta-0", "old"}}}) {
    SCOPED_TRACE(odd.dump().substr(0, 80));
    MemoryDefaultsStore settings({{std::string(ScreenCastTokens::key), odd}});
    EXPECT_FALSE(ScreenCastTokens::forOutput(settings, "Meta-0"));
    ScreenCastTokens::keep(settings, "Meta-0", second);
    EXPECT_EQ(ScreenCastTokens::forOutput(settings, "Meta-0"), second);
  }

  std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "screencast-tokens";
  std::filesystem::remove_all(folder);
  {
    FileDefaultsStore settings(folder / "defaults.json");
    ScreenCastTokens::keep(settings, "Meta-0", first);
  }
  FileDefaultsStore reopened(folder / "defaults.json");
  EXPECT_EQ(ScreenCastTokens::forOutput(reopened, "Meta-0"), first);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pictrove
