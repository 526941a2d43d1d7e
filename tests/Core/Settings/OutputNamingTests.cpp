/*
 * Checks that a new output file gets a name not yet taken, counting up from 2 after the base.
 * uniqueName asks a predicate from the caller about each candidate, backed here by a set, while
 * uniqueURL asks about full paths in a folder. Names must fit in 255 bytes, and it is the base
 * that gives way, not the number or the extension.
 */
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "Core/Settings/OutputNaming.h"
#include "Core/Base/Unicode.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

TEST(OutputNaming, UniqueNameCountsUpFromTwo) {
  struct Case { std::string extension; std::set<std::string> taken; std::string expected; std::vector<std::string> tried; };
  const Case cases[] = {
      {"png", {}, "Shot.png", {"Shot.png"}},
      {"", {"Shot", "Shot 2"}, "Shot 3", {"Shot", "Shot 2", "Shot 3"}},
      {"png", {"Shot.png", "Shot 2.png", "Shot 3.png", "Shot 4.png"}, "Shot 5.png",
       {"Shot.png", "Shot 2.png", "Shot 3.png", "Shot 4.png", "Shot 5.png"}},
  };
  for (const auto& c : cases) {
    // Logging the candidates pins down the order of the questions and that they stop at the first
    // free name.
    std::vector<std::string> tried;
    auto name = OutputNaming::uniqueName("Shot", c.extension, [&](const std::string& n) {
      tried.push_back(n);
      return c.taken.count(n) > 0;
    });
    EXPECT_EQ(name, c.expected);
    EXPECT_EQ(tried, c.tried);
  }
}

TEST(OutputNaming, LongBasesLoseCharactersNotSuffixOrExtension) {
  std::string cjk;
  for (int i = 0; i < 85; ++i) cjk += "漢";  // 255 bytes
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  std::string emoji;
  for (int i = 0; i < 14; ++i) emoji += family;  // 252 bytes
  // The family emoji is one cluster of 18 bytes, so a cut between its code points would still be
  // valid UTF-8. The last base has 253 bytes, and its cut falls among the spaces, which must go
  // too.
  for (const std::string& base : {cjk, emoji, cjk.substr(0, 249) + "   x"}) {
    std::set<std::string> taken;
    // Each round's name joins the taken set, so round 1 has to end in " 2.png". From round 9 the
    // number has two digits, and the base must give up one more byte.
    for (int round = 0; round < 12; ++round) {
      auto name = OutputNaming::uniqueName(base, "png", [&](const std::string& n) { return taken.count(n) > 0; });
      EXPECT_LE(name.size(), 255u) << name;
      EXPECT_TRUE(Unicode::isValidUtf8(name)) << name;
      std::string tail = round == 0 ? ".png" : " " + std::to_string(round + 1) + ".png";
      ASSERT_GE(name.size(), tail.size());
      EXPECT_EQ(name.substr(name.size() - tail.size()), tail);
      std::string kept = name.substr(0, name.size() - tail.size());
      EXPECT_EQ(base.compare(0, kept.size(), kept), 0);
      EXPECT_NE(kept.back(), ' ');
      EXPECT_TRUE(taken.insert(name).second);
    }
  }
}

TEST(OutputNaming, UniqueURLSkipsFilesInTheFolder) {
  TemporaryFolder folder;
  for (const char* name : {"Shot.png", "Shot 2.png"}) std::ofstream(folder.path() / name) << "x";
  auto exists = [](const std::filesystem::path& p) { return std::filesystem::exists(p); };
  EXPECT_EQ(OutputNaming::uniqueURL(folder.path(), "Shot", "png", exists), folder.path() / "Shot 3.png");
  EXPECT_EQ(OutputNaming::uniqueURL(folder.path(), "Shot", "jpg", exists), folder.path() / "Shot.jpg");
  // A folder that doesn't exist holds no taken names, so the plain name comes back.
  EXPECT_EQ(OutputNaming::uniqueURL(folder.path() / "missing", "Shot", "png", exists),
            folder.path() / "missing" / "Shot.png");
}

}  // namespace
}  // namespace pictrove
