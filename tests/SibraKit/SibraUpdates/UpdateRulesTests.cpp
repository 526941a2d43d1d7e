// The rules an update is held to before anything is installed: versions,
// the feed, the public key in Info.json.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

#include "Core/Base/Base64.h"
#include "SibraKit/SibraUpdates/BundleVersion.h"
#include "SibraKit/SibraUpdates/UpdateFeed.h"
#include "SibraKit/SibraUpdates/UpdateHost.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

TEST(BundleVersion, ComparesShortVersionThenBuildAsNumbers) {
  struct Case {
    const char *a, *aBuild, *b, *bBuild;
    int order;  // sign of a <=> b
  } cases[] = {
      {"1.2.0", "5", "1.10.0", "1", -1},  // numbers, not text
      {"1.2", "5", "1.2.0", "5", 0},       // missing parts are 0
      {"1.2.0", "5", "1.2.0", "12", -1},   // the build decides a tie
      {"2.0.0", "1", "1.9.9", "99", 1},    // the short version decides first
      {"1.0.0", "1.2", "1.0.0", "1.10", -1},
      {"1.0.0", "7", "1.0.0", "7", 0},
  };
  for (const Case& c : cases) {
    auto a = BundleVersion::parse(c.a, c.aBuild), b = BundleVersion::parse(c.b, c.bBuild);
    // ASSERT leaves the test at a pair that doesn't parse, because the next line dereferences both
    // results.
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    // The result is folded to -1, 0 or 1 below so it can be held against the table's int and
    // printed. For 1.2.0 and 1.10.0 the second parts decide, 2 against 10, which gives -1; as
    // text, "1.2.0" would sort after "1.10.0".
    auto order = *a <=> *b;
    EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, c.order) << c.a << " (" << c.aBuild << ") vs " << c.b << " ("
                                                            << c.bBuild << ")";
  }
}

TEST(BundleVersion, RefusesTextThatIsNotDottedNumbers) {
  // Each text goes in as the short version beside the good build "1", so a refusal can only come
  // from the text. The last one is all digits but too big for 64 bits, and must be refused rather
  // than wrapped.
  for (const char* text : {"", "1.", ".1", "1..2", "1.2a", "v1", "-1", "1 .2", "99999999999999999999999"})
    EXPECT_FALSE(BundleVersion::parse(text, "1")) << '"' << text << '"';
  EXPECT_FALSE(BundleVersion::parse("1.0", ""));
}

// Filler of the right shape: 64 bytes, which make 88 Base64 characters. It signs nothing, so
// parsing a feed has to judge a signature by its form alone.
const std::string signature = Base64::encode(std::string(64, 's'));

// Parses as it stands. Each call builds a new object, so a case can spoil its own without touching
// the next.
Json goodFeed() {
  return Json{{"version", "1.1.0"}, {"build", "2"},        {"archive", "https://updates.example/P.tar.xz"},
              {"length", 1234},     {"signature", signature}, {"notes", "Faster captures."}};
}

TEST(UpdateFeed, ReadsEveryField) {
  auto parsed = UpdateFeed::parse(goodFeed().dump());
  ASSERT_TRUE(std::holds_alternative<UpdateFeed>(parsed));
  const UpdateFeed& feed = std::get<UpdateFeed>(parsed);
  EXPECT_EQ(feed.version, "1.1.0");
  EXPECT_EQ(feed.build, "2");
  EXPECT_EQ(feed.archive, "https://updates.example/P.tar.xz");
  EXPECT_EQ(feed.length, 1234);
  // The feed keeps the signature as Base64 text; this compares the 64 decoded bytes.
  EXPECT_EQ(feed.signatureBytes(), std::string(64, 's'));
  EXPECT_EQ(feed.notes, "Faster captures.");
}

TEST(UpdateFeed, RefusesFeedsThatCantBeTrusted) {
  struct Case {
    const char* what;
    // Spoils one thing in an otherwise good feed, so the expected problem can only come from that
    // change. The 88 exclamation marks, for example, have the length of a real signature text and
    // fail on their characters alone.
    std::function<void(Json&)> change;
    UpdateProblem problem;
  } cases[] = {
      {"plain http archive", [](Json& j) { j["archive"] = "http://updates.example/P.tar.xz"; }, UpdateProblem::feedNotSecure},
      {"file archive", [](Json& j) { j["archive"] = "file:///etc/passwd"; }, UpdateProblem::feedNotSecure},
      {"archive without host", [](Json& j) { j["archive"] = "https:///P.tar.xz"; }, UpdateProblem::feedNotSecure},
      {"no signature", [](Json& j) { j.erase("signature"); }, UpdateProblem::feedMalformed},
      {"short signature", [](Json& j) { j["signature"] = Base64::encode(std::string(63, 's')); }, UpdateProblem::feedMalformed},
      {"signature not base64", [](Json& j) { j["signature"] = std::string(88, '!'); }, UpdateProblem::feedMalformed},
      {"length as text", [](Json& j) { j["length"] = "1234"; }, UpdateProblem::feedMalformed},
      {"length zero", [](Json& j) { j["length"] = 0; }, UpdateProblem::feedMalformed},
      {"length over the cap", [](Json& j) { j["length"] = UpdateFeed::maximumArchiveBytes + 1; }, UpdateProblem::tooLarge},
      {"version not numbers", [](Json& j) { j["version"] = "next"; }, UpdateProblem::feedMalformed},
      {"build missing", [](Json& j) { j.erase("build"); }, UpdateProblem::feedMalformed},
      {"notes missing", [](Json& j) { j.erase("notes"); }, UpdateProblem::feedMalformed},
      {"a list, not an object", [](Json& j) { j = Json::array({j}); }, UpdateProblem::feedMalformed},
  };
  for (const Case& c : cases) {
    Json j = goodFeed();
    c.change(j);
    auto parsed = UpdateFeed::parse(j.dump());
    // If the feed were accepted, std::get on the next line would throw, so the test stops here and
    // names the case.
    ASSERT_TRUE(std::holds_alternative<UpdateProblem>(parsed)) << c.what;
    EXPECT_EQ(std::get<UpdateProblem>(parsed), c.problem) << c.what;
  }
  // Nothing at all, JSON cut short, a web page, and valid JSON that isn't an object all end in the
  // same problem.
  for (const char* text : {"", "{", "<html>", "null"})
    EXPECT_EQ(std::get<UpdateProblem>(UpdateFeed::parse(text)), UpdateProblem::feedMalformed) << text;
}

TEST(UpdateHost, TakesOnlyAThirtyTwoByteKeyInPlainBase64) {
  const std::string key32 = Base64::encode(std::string(32, 'k'));
  struct Case {
    const char* what;
    // Json rather than a string, since some rows store a list or a number under the key.
    Json entry;
    bool accepted;
  } cases[] = {
      {"32 bytes", key32, true},
      {"trailing newline", key32 + "\n", false},
      {"line break inside", key32.substr(0, 20) + "\n" + key32.substr(20), false},
      {"31 bytes", Base64::encode(std::string(31, 'k')), false},
      {"33 bytes", Base64::encode(std::string(33, 'k')), false},
      {"stored as data (a list of bytes)", Json::array({1, 2, 3}), false},
      {"a number", 32, false},
      {"empty", "", false},
  };
  // One folder serves all rows: opening Info.json for writing empties it, and the unnamed stream
  // closes the file at the end of its statement, before the host is read.
  TemporaryFolder folder;
  for (const Case& c : cases) {
    Json info{{"CFBundleIdentifier", "dev.lumvik.pictrove"}, {"CFBundleShortVersionString", "1.0.0"},
              {"CFBundleVersion", "1"}, {"PictroveUpdateFeed", "https://updates.example/feed.json"},
              {"PictroveUpdatePublicKey", c.entry}};
    std::ofstream(folder.path() / "Info.json") << info.dump();
    auto host = UpdateHost::read(folder.path());
    // A bad key doesn't make the whole read fail: the host must be there in each row, and only its
    // public key is missing.
    ASSERT_TRUE(host) << c.what;
    EXPECT_EQ(host->publicKey().has_value(), c.accepted) << c.what;
    if (c.accepted) {
      EXPECT_EQ(*host->publicKey(), std::string(32, 'k'));
    }
  }
}

TEST(UpdateProblem, EachRefusalHasItsOwnSentence) {
  std::set<std::string> seen;
  // Counts through the enum by number, so it relies on `cancelled` being the last value and on no
  // gaps from 0. A problem added after `cancelled` would not be checked.
  for (int i = 0; i <= int(UpdateProblem::cancelled); ++i) {
    std::string text = sentence(UpdateProblem(i));
    EXPECT_FALSE(text.empty()) << i;
    // `second` is false when the set already holds the text, that is, when two problems share a
    // sentence.
    EXPECT_TRUE(seen.insert(text).second) << text;
  }
}

}  // namespace
}  // namespace pictrove
