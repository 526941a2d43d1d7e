#include <gtest/gtest.h>

#include <filesystem>

#include "Core/Base/FileDefaultsStore.h"
#include "Platform/Wayland/ScreenCastTokens.h"

namespace pictrove {
namespace {

// Each output keeps the last token the desktop gave for it; a used one is
// forgotten, the next one replaces it, and nothing else in the settings moves.
TEST(ScreenCastTokens, EachOutputKeepsItsLatestTokenBesideTheOtherSettings) {
  MemoryDefaultsStore settings({{"preferences.v1", Json{{"saveFolderPath", "/x"}}}});
  EXPECT_FALSE(ScreenCastTokens::forOutput(settings, "Meta-0"));

  ScreenCastTokens::keep(settings, "Meta-0", "first");
  ScreenCastTokens::keep(settings, "Meta-1", "other");
  EXPECT_EQ(ScreenCastTokens::forOutput(settings, "Meta-0"), "first");
  ScreenCastTokens::keep(settings, "Meta-0", "second");
  EXPECT_EQ(ScreenCastTokens::forOutput(settings, "Meta-0"), "second");
  EXPECT_EQ(ScreenCastTokens::forOutput(settings, "Meta-1"), "other");

  ScreenCastTokens::keep(settings, "Meta-0", std::nullopt);
  EXPECT_FALSE(ScreenCastTokens::forOutput(settings, "Meta-0"));
  EXPECT_EQ(ScreenCastTokens::forOutput(settings, "Meta-1"), "other");
  ScreenCastTokens::keep(settings, "Meta-1", "");
  EXPECT_FALSE(settings.value(ScreenCastTokens::key)) << "an empty record is removed";
  EXPECT_EQ(settings.values().size(), 1u);
  EXPECT_EQ(settings.record("preferences.v1"), (Json{{"saveFolderPath", "/x"}}));
}

// What another version or a person left under the key is read as no token
// and replaced by a record of tokens; the settings file keeps them across runs.
TEST(ScreenCastTokens, OddValuesReadAsNoneAndTokensOutliveTheRun) {
  for (Json odd : {Json("a string"), Json(3), Json::array({"Meta-0"}), Json{{"Meta-0", 5}}, Json{{"Meta-0", ""}}}) {
    SCOPED_TRACE(odd.dump());
    MemoryDefaultsStore settings({{std::string(ScreenCastTokens::key), odd}});
    EXPECT_FALSE(ScreenCastTokens::forOutput(settings, "Meta-0"));
    ScreenCastTokens::keep(settings, "Meta-0", "fresh");
    EXPECT_EQ(ScreenCastTokens::forOutput(settings, "Meta-0"), "fresh");
  }

  std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "screencast-tokens";
  std::filesystem::remove_all(folder);
  {
    FileDefaultsStore settings(folder / "defaults.json");
    ScreenCastTokens::keep(settings, "Meta-0", "kept");
  }
  FileDefaultsStore reopened(folder / "defaults.json");
  EXPECT_EQ(ScreenCastTokens::forOutput(reopened, "Meta-0"), "kept");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pictrove
