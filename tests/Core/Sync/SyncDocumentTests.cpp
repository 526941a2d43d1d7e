/*
 * Checks the base64 codec, the rule that picks between two versions of a field, and the document
 * made of such fields: merging two documents, stamping local changes into one, and writing it as
 * JSON and reading it back. Merging and stamping both rest on each field's date and device, so the
 * winner rule is tested first and on its own. Values are JSON text held as strings, which is why
 * string settings carry their own quotes and the text null marks a removed setting. Times are
 * fixed, so no result depends on the clock.
 */
#include <gtest/gtest.h>

#include "Core/Base/Base64.h"
#include "Core/Sync/SyncDocument.h"

namespace pictrove {
namespace {

// A quarter of a second has an exact binary form, so comparing dates for equality is not disturbed
// by rounding.
const Date fieldTime = Date::fromReferenceSeconds(763000000.25);
// Derived from fieldTime, so it must stay below it: within one source file, objects like these are
// initialised in the order of their definition.
const Date earlier = fieldTime.adding(-1);

SyncField syncField(std::string value, Date at, std::string device) { return {std::move(value), at, std::move(device)}; }

TEST(Base64, RoundTripsAndRejectsAnythingButPaddedStandardText) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  // Inputs of one, two and three bytes give two, one and no padding characters. The bytes FB FF
  // produce both + and /, the two characters in which the URL alphabet differs.
  const Case cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                        {"null", "bnVsbA=="}, {"\xFB\xFF", "+/8="}, {"\"\\/a\"", "IlwvYSI="}};
  for (const auto& c : cases) {
    EXPECT_EQ(Base64::encode(c.bytes), c.text);
    // Empty text must decode to an empty string that is present, which is not the same as the
    // failure result below.
    EXPECT_EQ(Base64::decode(c.text), c.bytes) << c.text;
  }
  // Covers missing, short and excess padding, a trailing newline, the URL alphabet, padding in the
  // middle and two encoded texts joined together.
  for (const char* bad : {"Zg", "Zg=", "Z===", "====", "Zm9v\n", "Zm-v", "Zm_v", "Z=g=", "Zg==Zg=="})
    EXPECT_FALSE(Base64::decode(bad)) << bad;
}

TEST(SyncField, TheLaterChangeWinsThenTheGreaterDeviceThenTheFirstArgument) {
  struct Case {
    const char* what;
    SyncField a, b;
    bool firstWins;
  };
  // Where dates are equal the devices decide. In the last row "a" (0x61) is above "B" (0x42), so
  // the first wins; with case folded, b would beat a and the second would.
  const Case cases[] = {
      {"later date, smaller device", syncField("1", fieldTime, "A"), syncField("2", earlier, "B"), true},
      {"earlier date, greater device", syncField("1", earlier, "B"), syncField("2", fieldTime, "A"), false},
      {"equal dates, greater device second", syncField("1", fieldTime, "A"), syncField("2", fieldTime, "B"), false},
      {"equal dates, greater device first", syncField("1", fieldTime, "B"), syncField("2", fieldTime, "A"), true},
      {"full tie keeps the first", syncField("1", fieldTime, "A"), syncField("2", fieldTime, "A"), true},
      {"canonically equal devices tie", syncField("1", fieldTime, "Caf\xC3\xA9"), syncField("2", fieldTime, "Cafe\xCC\x81"), true},
      {"scalar order, not case folding", syncField("1", fieldTime, "a"), syncField("2", fieldTime, "B"), true},
  };
  // The two values differ in each row, so the returned field shows which argument was chosen even
  // when date and device tie.
  for (const auto& c : cases) EXPECT_EQ(SyncField::newer(c.a, c.b), c.firstWins ? c.a : c.b) << c.what;
}

TEST(SyncDocument, MergeKeepsEveryKeyWithItsWinner) {
  SyncDocument three{{{"imageFormat", syncField("\"png\"", fieldTime, "A")},
                      {"playSound", syncField("true", earlier, "B")},
                      {"recording.frameRate", syncField("30", fieldTime, "A")}}};
  // An empty document changes nothing from either side, and merging a document with itself gives
  // it back.
  EXPECT_EQ(SyncDocument::merge(SyncDocument{}, three), three);
  EXPECT_EQ(SyncDocument::merge(three, SyncDocument{}), three);
  EXPECT_EQ(SyncDocument::merge(three, three), three);

  // Shares two keys with the first document, one newer here and one older, and brings one of its
  // own: 3 + 3 - 2 = 4 keys after merging.
  SyncDocument other{{{"playSound", syncField("false", fieldTime, "C")},
                      {"imageFormat", syncField("\"jpeg\"", earlier, "C")},
                      {"historyLimit", syncField("10", earlier, "C")}}};
  auto merged = SyncDocument::merge(three, other);
  // Both shared keys have different dates, so swapping the arguments cannot change a winner. With
  // a full tie the first argument would count.
  EXPECT_EQ(merged, SyncDocument::merge(other, three));
  EXPECT_EQ(merged.fields.size(), 4u);
  EXPECT_EQ(merged.fields.at("imageFormat").value, "\"png\"");
  EXPECT_EQ(merged.fields.at("playSound").value, "false");
  EXPECT_EQ(merged.fields.at("historyLimit").value, "10");

  // A removal marker competes like any value.
  SyncDocument marker{{{"ai.translationLanguage", syncField("null", fieldTime, "A")}}};
  SyncDocument olderValue{{{"ai.translationLanguage", syncField("\"de\"", earlier, "B")}}};
  // One second after the marker, so the removal loses: a later value brings the setting back.
  SyncDocument newerValue{{{"ai.translationLanguage", syncField("\"fr\"", fieldTime.adding(1), "B")}}};
  EXPECT_EQ(SyncDocument::merge(olderValue, marker).fields.at("ai.translationLanguage").value, "null");
  EXPECT_EQ(SyncDocument::merge(marker, newerValue).fields.at("ai.translationLanguage").value, "\"fr\"");
}

TEST(SyncDocument, StampingFollowsLocalChangesOnly) {
  const std::string here = "HERE";
  const SyncField remote = syncField("\"jpeg\"", earlier, "THERE");
  struct Case {
    const char* what;
    std::optional<SyncField> before;  // the document's field for "imageFormat"
    std::optional<std::string> value;  // this device's value now; nullopt: the setting is gone
    // No snapshot and an empty one differ: without one, a missing key is adopted with the distant
    // past; with an empty one, the same key counts as a change made now.
    std::optional<SyncValues> previous;
    std::optional<SyncField> after;
  };
  // The snapshot tells who caused a difference. With "png" here and "jpeg" in the document, a
  // snapshot of "heic" means this device changed it, so it is stamped now; a snapshot of "png"
  // means the other device did, so its field stays. Adopted values get the distant past so that a
  // later date from elsewhere beats them.
  const Case cases[] = {
      {"equal bytes keep date and device", remote, "\"jpeg\"", SyncValues{{"imageFormat", "\"heic\""}}, remote},
      {"no snapshot adopts a missing key from the distant past", std::nullopt, "\"png\"", std::nullopt,
       syncField("\"png\"", SyncDocument::distantPast, here)},
      {"no snapshot leaves another device's value standing", remote, "\"png\"", std::nullopt, remote},
      {"unchanged since the snapshot leaves another device's value standing", remote, "\"png\"",
       SyncValues{{"imageFormat", "\"png\""}}, remote},
      {"changed since the snapshot is stamped now", remote, "\"png\"", SyncValues{{"imageFormat", "\"heic\""}},
       syncField("\"png\"", fieldTime, here)},
      {"missing from the snapshot is stamped now", std::nullopt, "\"png\"", SyncValues{},
       syncField("\"png\"", fieldTime, here)},
      {"gone here while the document holds the snapshot's value: removed", syncField("\"de\"", earlier, "THERE"),
       std::nullopt, SyncValues{{"imageFormat", "\"de\""}}, syncField("null", fieldTime, here)},
      {"gone here while the document holds another value: left alone", remote, std::nullopt,
       SyncValues{{"imageFormat", "\"de\""}}, remote},
      {"gone here and never in the document", std::nullopt, std::nullopt, SyncValues{{"imageFormat", "\"de\""}},
       std::nullopt},
      {"a marker is replaced when the setting comes back", syncField("null", earlier, "THERE"), "\"de\"", SyncValues{},
       syncField("\"de\"", fieldTime, here)},
  };
  for (const auto& c : cases) {
    SyncDocument document;
    // A second key that is equal in the document, the values and the snapshot, to show that
    // stamping one key leaves its neighbour alone.
    document.fields.emplace("untouched", syncField("1", earlier, "THERE"));
    if (c.before) document.fields.emplace("imageFormat", *c.before);
    SyncValues values{{"untouched", "1"}};
    if (c.value) values.emplace("imageFormat", *c.value);
    auto previous = c.previous;
    // Added only to a snapshot that exists. Creating one here would turn the rows without a
    // snapshot into rows whose snapshot lacks the setting.
    if (previous) previous->emplace("untouched", "1");
    document.stamp(values, previous, fieldTime, here);
    auto it = document.fields.find("imageFormat");
    EXPECT_EQ(it == document.fields.end() ? std::nullopt : std::optional<SyncField>(it->second), c.after) << c.what;
    EXPECT_EQ(document.fields.at("untouched"), syncField("1", earlier, "THERE")) << c.what;
  }

  // Several removals in one call, with no values left here: a and b still match the snapshot and
  // become markers, while c holds 3 against the snapshot's 4 and is kept.
  SyncDocument document{{{"a", syncField("1", earlier, "X")}, {"b", syncField("2", earlier, "X")}, {"c", syncField("3", earlier, "Y")}}};
  document.stamp({}, SyncValues{{"a", "1"}, {"b", "2"}, {"c", "4"}}, fieldTime, here);
  EXPECT_EQ(document.fields.at("a"), syncField("null", fieldTime, here));
  EXPECT_EQ(document.fields.at("b"), syncField("null", fieldTime, here));
  EXPECT_EQ(document.fields.at("c"), syncField("3", earlier, "Y"));
}

TEST(SyncDocument, JsonFormReadsBackExactlyAndFailsAsAWhole) {
  EXPECT_EQ(SyncDocument{}.text(), R"({"fields":{}})");
  EXPECT_EQ(SyncDocument::read(R"({"fields":{}})"), SyncDocument{});

  // Dates at the extremes of the form: the distant past, microseconds, and a negative fraction.
  // The lone byte FF is not valid UTF-8 and could not stand in JSON as it is, hence the base64.
  SyncDocument document{{{"agent.destinations", syncField("[\"6A0C3F1E\"]", SyncDocument::distantPast, "MAC-1")},
                         {"filenamePattern", syncField("\"a/b\"", Date::fromReferenceSeconds(763000000.123456), "MAC-2")},
                         {"keepHistory", syncField("\xFF", Date::fromReferenceSeconds(-0.5), "MAC-2")}}};
  auto text = document.text();
  // The comma in the searched text makes sure the date is written as a plain whole number, with no
  // fraction or exponent after the digits.
  EXPECT_NE(text.find(R"("modifiedAt":-63114076800,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("value":"ImEvYiI=")"), std::string::npos) << text;  // "a/b" with its quotes
  EXPECT_NE(text.find(R"("value":"\/w==")"), std::string::npos) << text;    // base64 may hold a slash
  auto back = SyncDocument::read(text);
  // Stops the test here on failure, because the next lines dereference the result.
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, document);
  EXPECT_EQ(back->fields.at("agent.destinations").modifiedAt, SyncDocument::distantPast);

  // Unknown members are ignored at both levels, and neither spacing nor the order of members
  // matters.
  EXPECT_TRUE(SyncDocument::read(
      R"( { "other" : 1, "fields" : { "k" : { "device" : "D", "extra" : [], "modifiedAt" : 1.5, "value" : "dHJ1ZQ==" } } } )"));
  // A missing member, a wrong type or bad base64 refuses the document. The row with a good and a
  // bad field shows that the good one is not returned alone.
  for (const char* bad : {
           R"({})",
           R"({"fields":[]})",
           R"({"fields":{"k":{"value":"dHJ1ZQ==","modifiedAt":1}}})",
           R"({"fields":{"k":{"value":"dHJ1ZQ=","modifiedAt":1,"device":"D"}}})",
           R"({"fields":{"k":{"value":"dHJ1ZQ==","modifiedAt":"1","device":"D"}}})",
           R"({"fields":{"k":{"value":"dHJ1ZQ==","modifiedAt":1,"device":7}}})",
           R"({"fields":{"good":{"value":"dHJ1ZQ==","modifiedAt":1,"device":"D"},"bad":3}})",
           "not json",
       })
    EXPECT_FALSE(SyncDocument::read(bad)) << bad;
}

}  // namespace
}  // namespace pictrove
