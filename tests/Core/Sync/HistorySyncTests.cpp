/*
 * Checks the steps that sync capture history between devices. Local HistoryEntry values become
 * SyncedCapture summaries, which are compared with the published ones to give a list of saves and
 * removals; a separate step picks the files that fit a size budget. In the other direction,
 * fetched records are folded into a map keyed by id and sorted for display. The steps take their
 * state as arguments, so each test sets up its own budgets, device ids and published records. The
 * last test covers the JSON form of a summary.
 */
#include <gtest/gtest.h>

#include "Core/Sync/HistorySync.h"

namespace pictrove {
namespace {

Uuid id(const char* text) { return *Uuid::parse(text); }
// The ids differ only in their last digit, so their sort order is A, B, C.
const Uuid idA = id("0F6A3C52-9B1E-4D7A-8C21-3E5F7A9B1C0A");
const Uuid idB = id("0F6A3C52-9B1E-4D7A-8C21-3E5F7A9B1C0B");
const Uuid idC = id("0F6A3C52-9B1E-4D7A-8C21-3E5F7A9B1C0C");

HistoryEntry entry(Uuid entryID, std::optional<std::int64_t> bytes, double date = 0,
                   std::string path = "/a/b/Shot 1.png", std::optional<std::string> name = std::nullopt) {
  return HistoryEntry{entryID, std::move(path), CaptureKind::screenshot, Date{date}, 1440, 900, bytes,
                      std::nullopt, std::move(name)};
}

// The record counts as another device's unless a test passes its own device id, which matters
// where own records are ignored.
SyncedCapture capture(Uuid captureID, double date, std::string device = "OTHER") {
  return SyncedCapture{captureID, CaptureKind::recording, Date{date}, "Clip", "Clip.mov", 1, 2, 3,
                       std::move(device), "Studio", false};
}

TEST(HistorySync, RecordsSummarizeEntriesInOrder) {
  // The second entry's name is empty rather than absent. An absent name is filled from the file
  // name without its extension, "Shot 1", while an empty one must stay empty.
  std::vector<HistoryEntry> entries{entry(idA, 10, 5), entry(idB, std::nullopt, 9, "/a/b/Clip.mov", "")};
  entries[1].kind = CaptureKind::recording;
  // The last argument holds the ids whose files are synced, so hasFile is set on the second record
  // only.
  auto records = HistorySync::records(entries, "DEVICE-1", "Ada's Laptop", {idB});
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (SyncedCapture{idA, CaptureKind::screenshot, Date{5}, "Shot 1", "Shot 1.png", 1440, 900, 10,
                                       "DEVICE-1", "Ada's Laptop", false}));
  EXPECT_EQ(records[1], (SyncedCapture{idB, CaptureKind::recording, Date{9}, "", "Clip.mov", 1440, 900,
                                       std::nullopt, "DEVICE-1", "Ada's Laptop", true}));
  EXPECT_TRUE(HistorySync::records({}, "D", "N", {}).empty());
}

TEST(HistorySync, ChangesSaveWhatDiffersAndDeleteWhatIsGone) {
  auto a = capture(idA, 1), b = capture(idB, 2), c = capture(idC, 3);
  auto bWithFile = b;
  bWithFile.hasFile = true;
  struct Case {
    const char* what;
    std::vector<SyncedCapture> publish;
    std::map<Uuid, SyncedCapture> published;
    HistorySync::Changes expected;
  };
  // Saves keep the order of the publish list, hence c before a, while removals are sorted. The
  // whole record is compared, so one flipped flag is enough to save b again.
  const Case cases[] = {
      {"nothing published yet", {c, a}, {}, {{c, a}, {}}},
      {"equal summaries are not saved again", {a, b}, {{idA, a}, {idB, b}}, {{}, {}}},
      {"a flipped file flag is saved", {a, bWithFile}, {{idA, a}, {idB, b}}, {{bWithFile}, {}}},
      {"gone ids are deleted, sorted by their text", {}, {{idC, c}, {idA, a}, {idB, b}}, {{}, {idA, idB, idC}}},
  };
  for (const auto& c : cases) EXPECT_EQ(HistorySync::changes(c.publish, c.published), c.expected) << c.what;

  // Sorted by the upper-case text, whatever case the ids were read in.
  auto low = id("0f6a3c52-9b1e-4d7a-8c21-3e5f7a9b1c0f"), high = id("10000000-0000-4000-8000-000000000000");
  EXPECT_EQ(HistorySync::changes({}, {{high, capture(high, 1)}, {low, capture(low, 1)}}).remove,
            (std::vector<Uuid>{low, high}));
}

TEST(HistorySync, FilesToSyncTakeTheNewestThatFitTheBudget) {
  struct Case {
    const char* what;
    std::vector<HistoryEntry> entries;
    std::int64_t cap;
    std::set<Uuid> taken;
    // Rows that leave this out use the shared limit. The file of 100,000,001 bytes is refused by
    // that limit, although the cap has ample room for it.
    std::int64_t perFile = HistorySync::perFileLimit;
  };
  const std::int64_t large = 1'000'000'000;
  // A file that doesn't fit is passed over and the search goes on: under a cap of 500 million, 300
  // is taken, 250 would make 550, and 150 brings the total to 450. The large per-file limit in the
  // first rows keeps that limit from deciding the result.
  const Case cases[] = {
      {"a smaller older file still fits",
       {entry(idA, 300'000'000, 3), entry(idB, 250'000'000, 2), entry(idC, 150'000'000, 1)},
       500'000'000,
       {idA, idC},
       large},
      {"newest first whatever the list order",
       {entry(idC, 300'000'000, 1), entry(idA, 300'000'000, 3)},
       500'000'000,
       {idA},
       large},
      {"exactly the per-file limit travels, one byte more never",
       {entry(idA, 100'000'000, 2), entry(idB, 100'000'001, 3)},
       1'000'000'000,
       {idA}},
      {"unknown and empty sizes never travel", {entry(idA, std::nullopt, 2), entry(idB, 0, 3)}, 500'000'000, {}},
      {"exactly the cap fits", {entry(idA, 60, 2), entry(idB, 40, 1)}, 100, {idA, idB}},
      {"nothing fits a negative cap", {entry(idA, 1, 1)}, -1, {}},
      {"empty history", {}, 500'000'000, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(HistorySync::filesToSync(c.entries, c.cap, c.perFile), c.taken) << c.what;
}

TEST(HistorySync, RemoteChangesFoldInAndSortNewestFirst) {
  std::map<Uuid, SyncedCapture> remote{{idA, capture(idA, 1)}};
  auto renamed = capture(idA, 1);
  renamed.name = "Renamed";
  auto own = capture(idA, 1, "ME");
  own.name = "Mine";
  // The own record follows the renamed one under the same id, so the name would end as "Mine" if
  // records from "ME" were applied. idC is both saved and deleted in this fetch, so deletions have
  // to win over saves; listing it twice must do no harm.
  auto folded = HistorySync::applyRemote(remote, {renamed, own, capture(idB, 2), capture(idC, 3)}, {idC, idC}, "ME");
  ASSERT_EQ(folded.size(), 2u);
  EXPECT_EQ(folded.at(idA).name, "Renamed");  // saved after it, the own record was ignored
  EXPECT_TRUE(folded.count(idB));             // saved and deleted in one fetch: removed
  EXPECT_FALSE(folded.count(idC));

  // A and C share a date, so the tie has to be settled by id for the order to be stable.
  std::map<Uuid, SyncedCapture> toSort{{idC, capture(idC, 5)}, {idB, capture(idB, 9)}, {idA, capture(idA, 5)}};
  auto order = HistorySync::sorted(toSort);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0].id, idB);
  EXPECT_EQ(order[1].id, idA);
  EXPECT_EQ(order[2].id, idC);
}

TEST(SyncedCapture, JsonFormRoundTripsAndIsStrict) {
  // The half second checks that the fraction survives the conversion to seconds since 1970 and
  // back.
  auto c = capture(idA, Date::fromReferenceSeconds(763000000.5).secondsSince1970);
  c.fileName = "a/b.mov";
  // An absent size is left out of the text rather than written as null, though reading accepts
  // both, as withNull shows below.
  c.bytes.reset();
  auto text = c.text();
  EXPECT_NE(text.find(R"("date":763000000.5)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("fileName":"a\/b.mov")"), std::string::npos) << text;
  EXPECT_EQ(text.find("bytes"), std::string::npos) << text;
  EXPECT_EQ(SyncedCapture::read(text), c);

  const Json good = c.toJson();
  struct Case {
    const char* member;
    Json value;  // null: remove the member
  };
  // Each row spoils one member of a good record, and the whole record must then be refused instead
  // of being filled with a default. Types aren't converted: 1 is no boolean, "3" no number and 1.5
  // no pixel width.
  const Case broken[] = {{"kind", "gif"},     {"id", "A"},          {"date", "2025-03-14T09:26:53Z"},
                         {"hasFile", 1},      {"bytes", "3"},       {"device", nullptr},
                         {"name", nullptr},   {"pixelWidth", 1.5}};
  for (const auto& b : broken) {
    Json j = good;
    if (b.value.is_null()) {
      j.erase(b.member);
    } else {
      j[b.member] = b.value;
    }
    EXPECT_FALSE(SyncedCapture::fromJson(j)) << b.member;
  }
  // The tolerant side of reading: a null size counts as absent, a lower-case id equals the
  // upper-case one, and an unknown member is ignored, so a record with additional members can
  // still be read.
  Json withNull = good;
  withNull["bytes"] = nullptr;
  withNull["id"] = "0f6a3c52-9b1e-4d7a-8c21-3e5f7a9b1c0a";
  withNull["later"] = true;
  EXPECT_EQ(SyncedCapture::fromJson(withNull), c);
}

}  // namespace
}  // namespace pictrove
