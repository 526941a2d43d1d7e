#include <gtest/gtest.h>

#include <fstream>

#include "Core/Base/AtomicFile.h"
#include "Core/Base/FileDefaultsStore.h"
#include "Core/Base/Json.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

std::string nested(std::size_t depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(JsonDepth, TextNestedBeyondTheCapIsNoJson) {
  EXPECT_TRUE(json::parse(nested(json::maxDepth)));
  EXPECT_FALSE(json::parse(nested(json::maxDepth + 1)));
  EXPECT_FALSE(json::parse(nested(200000)));  // once a crash
  // Objects count like arrays; brackets inside strings don't count.
  std::string objects;
  for (std::size_t i = 0; i < json::maxDepth + 1; ++i) objects += "{\"a\":";
  objects += "1" + std::string(json::maxDepth + 1, '}');
  EXPECT_FALSE(json::parse(objects));
  EXPECT_TRUE(json::parse("[\"" + std::string(100000, '[') + "\\\"\"]"));
}

TEST(FileDefaultsStore, ADeeplyNestedUnknownValueDoesNotGrowTheFile) {
  TemporaryFolder folder;
  auto path = folder.path() / "defaults.json";
  // Within the cap: kept as it was, and the file stays about its size at
  // every write (indenting every level made 10 KB into 50 MB).
  const std::string deep = nested(json::maxDepth - 1);
  std::ofstream(path) << R"({"unknown": )" << deep << R"(, "flag": true})";
  for (int write = 0; write < 3; ++write) {
    FileDefaultsStore store(path);
    ASSERT_TRUE(store.value("unknown"));
    EXPECT_EQ(json::dump(*store.value("unknown")), deep);
    store.setValue("count", write);
  }
  EXPECT_LT(std::filesystem::file_size(path), 4 * deep.size());
  EXPECT_EQ(FileDefaultsStore(path).boolValue("flag"), true);

  // Beyond it: unreadable, so the file is kept aside and defaults are used.
  const std::string deeper = R"({"unknown": )" + nested(10000) + "}";
  std::ofstream(path, std::ios::trunc) << deeper;
  FileDefaultsStore store(path);
  EXPECT_FALSE(store.value("unknown"));
  store.setValue("flag", true);
  EXPECT_EQ(AtomicFile::read(path.string() + ".unreadable"), deeper);
  EXPECT_LT(std::filesystem::file_size(path), 100u);
}

TEST(FileDefaultsStore, ShallowValuesStayReadableByHand) {
  TemporaryFolder folder;
  auto path = folder.path() / "defaults.json";
  FileDefaultsStore store(path);
  store.setValue("preferences.v1", Json::parse(R"({"hotkeys": {"captureArea": "⌃⇧4"}, "list": [1, 2]})"));
  EXPECT_EQ(*AtomicFile::read(path),
            "{\n  \"preferences.v1\": {\n    \"hotkeys\": {\n      \"captureArea\": \"⌃⇧4\"\n    },\n"
            "    \"list\": [\n      1,\n      2\n    ]\n  }\n}\n");
}

}  // namespace
}  // namespace pictrove
