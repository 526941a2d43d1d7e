/*
 * Checks how a history entry names itself, finds its file and travels to and from JSON. The tests
 * build their entries through one helper with a fixed id, date and size, so a case spells out just
 * the path, name and copy path it is about. Looking up the file goes through a callback in place
 * of the disk, which lets a test see what is asked and in which order.
 */
#include <gtest/gtest.h>

#include <set>

#include "Core/History/HistoryEntry.h"

namespace pictrove {
namespace {

// The fixed date 1741944413 is 2025-03-14T09:26:53Z, the text the JSON test expects, so changing
// one means changing the other.
HistoryEntry savedEntry(std::string path, std::optional<std::string> name = std::nullopt,
                        std::optional<std::string> copyPath = std::nullopt) {
  return HistoryEntry{*Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), std::move(path), CaptureKind::screenshot,
                      Date{1741944413}, 1920, 1080, std::nullopt, std::move(copyPath), std::move(name)};
}

TEST(HistoryEntry, NamesComeFromTheGivenNameOrTheLastPathComponent) {
  struct Case {
    const char* path;
    std::optional<std::string> name;
    const char* fileName;
    // A given name wins even when it is empty. Without one, the last extension comes off the file
    // name: "clip.tar.gz" shows as "clip.tar", while ".hidden" stays whole because its leading dot
    // starts no extension.
    const char* displayName;
  };
  const Case cases[] = {
      {"/a/b/Shot 2025-03-14 at 09.26.53.png", std::nullopt, "Shot 2025-03-14 at 09.26.53.png",
       "Shot 2025-03-14 at 09.26.53"},
      {"/a/b/Shot 1.png", "Invoice total", "Shot 1.png", "Invoice total"},
      {"/a/b/Shot 1.png", "", "Shot 1.png", ""},
      {"/a/b/clip.tar.gz", std::nullopt, "clip.tar.gz", "clip.tar"},
      {"/a/b/Notes", std::nullopt, "Notes", "Notes"},
      {"/a/b/.hidden", std::nullopt, ".hidden", ".hidden"},
  };
  for (const auto& c : cases) {
    auto e = savedEntry(c.path, c.name);
    EXPECT_EQ(e.fileName(), c.fileName) << c.path;
    EXPECT_EQ(e.displayName(), c.displayName) << c.path;
  }
}

TEST(HistoryEntry, ExistingUrlAsksForTheFileFirstAndThenForTheCopy) {
  struct Case {
    std::set<std::string> existing;
    std::optional<std::string> expected;
    // Comparing the whole list also proves that the search stops early: when the file is there,
    // the copy is not asked about.
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {{"/save/Shot.png", "/hist/Shot.png"}, "/save/Shot.png", {"/save/Shot.png"}},
      {{"/hist/Shot.png"}, "/hist/Shot.png", {"/save/Shot.png", "/hist/Shot.png"}},
      {{}, std::nullopt, {"/save/Shot.png", "/hist/Shot.png"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    auto found = savedEntry("/save/Shot.png", std::nullopt, "/hist/Shot.png").existingURL([&](const std::string& p) {
      asked.push_back(p);
      return c.existing.count(p) > 0;
    });
    EXPECT_EQ(found ? std::optional<std::string>(found->string()) : std::nullopt, c.expected);
    EXPECT_EQ(asked, c.asked);
  }
  EXPECT_FALSE(savedEntry("/save/Shot.png").existingURL([](const std::string&) { return false; }));
}

TEST(HistoryEntry, JsonWritesUpperCaseIdsWholeSecondsAndLeavesOutAbsentOptionals) {
  auto e = savedEntry("/a/Shot.png", "");
  e.date = Date{1741944413.75};
  Json j = e.toJson();
  // Comparing the text pins the order of the members too. The .75 of the date is dropped, and
  // bytes and copyPath are left out rather than written as null, while the empty name is kept.
  EXPECT_EQ(json::dump(j),
            R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","path":"/a/Shot.png","kind":"screenshot",)"
            R"("date":"2025-03-14T09:26:53Z","pixelWidth":1920,"pixelHeight":1080,"name":""})");
  auto back = HistoryEntry::fromJson(j);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->date, Date{1741944413});
  EXPECT_EQ(back->name, "");
  EXPECT_FALSE(back->bytes);
}

TEST(HistoryEntry, ReadingIsStrictAboutRequiredMembersAndTypes) {
  // A lower-case id, an explicit null for an optional member and an unknown member such as "extra"
  // must all be accepted.
  const Json good = Json::parse(R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","path":"/a/Shot.png",
    "kind":"recording","date":"2025-03-14T09:26:53Z","pixelWidth":10,"pixelHeight":20,
    "bytes":null,"copyPath":null,"extra":[1]})");
  auto read = HistoryEntry::fromJson(good);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->kind, CaptureKind::recording);
  EXPECT_FALSE(read->copyPath);

  struct Case {
    const char* member;
    Json value;  // null here means: remove the member
  };
  // Each case spoils one member of a good object, so a refusal can have just that cause. Optional
  // members are checked for type as well: a name of 3 refuses the entire entry instead of reading
  // as absent.
  const Case broken[] = {
      {"pixelHeight", nullptr}, {"id", nullptr},         {"date", nullptr},         {"kind", "movie"},
      {"id", "not-a-uuid"},    {"date", "14.03.2025"},  {"pixelWidth", "10"},      {"bytes", "12"},
      {"name", 3},             {"copyPath", false},     {"path", nullptr},
  };
  for (const auto& c : broken) {
    Json j = good;
    if (c.value.is_null()) {
      j.erase(c.member);
    } else {
      j[c.member] = c.value;
    }
    EXPECT_FALSE(HistoryEntry::fromJson(j)) << c.member << " " << c.value.dump();
  }
  EXPECT_FALSE(HistoryEntry::fromJson(Json::array()));
}

}  // namespace
}  // namespace pictrove
