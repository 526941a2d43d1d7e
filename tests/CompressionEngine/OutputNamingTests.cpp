/*
 * Checks the names given to compressed videos and the stored form of the destination presets.
 */
#include <gtest/gtest.h>

#include "CompressionEngine/Core/DestinationPreset.h"
#include "CompressionEngine/Core/OutputNaming.h"

namespace pictrove::engine {
namespace {

TEST(OutputNaming, NamesTheCompressedVideo) {
  // Just the last extension goes, so the dot inside clip.final stays. A blank or empty stem
  // becomes Video.
  const std::pair<const char*, const char*> cases[] = {
      {"Holiday.mov", "Holiday compressed.mp4"},
      {"clip.final.mov", "clip.final compressed.mp4"},
      {"   .mov", "Video compressed.mp4"},
      {"", "Video compressed.mp4"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(OutputNaming::fileName(in), out) << in;
}

TEST(DestinationPreset, DecodesOnlyWholeObjects) {
  EXPECT_EQ(DestinationPreset::defaults().size(), 7u);
  EXPECT_EQ(DestinationPreset::defaults()[3], (DestinationPreset{"discord-nitro-basic", "Nitro Basic", 50000000}));
  EXPECT_EQ(DestinationPreset::imageDefaults().back().maximumBytes, 20000000);
  DestinationPreset preset{"email", "Email", 18000000};
  // Compared as text, so the order of the keys counts too.
  EXPECT_EQ(preset.toJson().dump(), R"({"id":"email","name":"Email","maximumBytes":18000000})");
  EXPECT_EQ(DestinationPreset::fromJson(preset.toJson()), preset);
  // A missing size and a size written as text both refuse the whole object; no default is filled
  // in.
  EXPECT_FALSE(DestinationPreset::fromJson(Json::parse(R"({"id":"email","name":"Email"})")));
  EXPECT_FALSE(DestinationPreset::fromJson(Json::parse(R"({"id":"email","name":"Email","maximumBytes":"18"})")));
}

}  // namespace
}  // namespace pictrove::engine
