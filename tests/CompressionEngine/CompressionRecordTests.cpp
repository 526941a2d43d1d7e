/*
 * Checks the history record of one compression: how it is written to JSON and read back, what is
 * derived from it, and what a policy lets into the history. A record starts with its required
 * fields, and the optional ones are added by the tests that need them. Reading gives a whole
 * record or nothing, and a policy likewise returns a record, possibly with parts removed, or
 * nothing. Place and camera details have rules of their own about what counts as valid, empty or
 * nameable, and the policy tests touch these too.
 */
#include <gtest/gtest.h>

#include "CompressionEngine/Core/CompressionRecord.h"
#include "CompressionEngine/Core/HistoryPolicy.h"

namespace pictrove::engine {
namespace {

PlaceDetails at(double latitude, double longitude) {
  PlaceDetails place;
  place.latitude = latitude;
  place.longitude = longitude;
  return place;
}

// The date and zone are fixed so that the results don't depend on the machine; tests vary just the
// two sizes.
CompressionRecord record(std::int64_t in = 1000, std::int64_t out = 250) {
  return CompressionRecord(Date{1714730531}, CompressionRecord::Kind::video, in, out, "mov", "mp4",
                           *TimeZone::named("Europe/Berlin"));
}

TEST(CompressionRecord, ANewRecordWritesOnlyItsRequiredKeys) {
  CompressionRecord r = record();
  std::vector<std::string> keys;
  // Kept in a named value because items() refers to the JSON it is called on, which has to outlive
  // the loop.
  Json written = r.toJson();
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  // The comparison includes the order of the keys, so moving a field in toJson fails here as well
  // as adding one.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "version", "date", "timeZoneIdentifier", "kind", "source",
                                            "batchSize", "encodeSeconds", "encodes", "goal", "inputBytes",
                                            "inputFormat", "inputWidth", "inputHeight", "outputBytes", "outputFormat",
                                            "outputWidth", "outputHeight", "trimmed"}));
  EXPECT_EQ(CompressionRecord::fromJson(r.toJson()), r);
  r.capture = CaptureDetails{};
  r.place = at(48.85, 2.35);
  r.metLimit = true;
  // Empty details are written as an empty object rather than left out, so present but empty and
  // absent stay different after reading back.
  EXPECT_EQ(r.toJson()["capture"], Json::object());
  EXPECT_EQ(CompressionRecord::fromJson(r.toJson()), r);
}

TEST(CompressionRecord, ReadsWholeOrNotAtAll) {
  Json base = record().toJson();
  struct Case {
    const char* what;
    std::function<void(Json&)> edit;
    bool readable;
  };
  // A missing required key, an unknown kind or source, a wrong type or an incomplete place rejects
  // the whole record. A null optional value, an unknown key and a higher version number don't, so
  // records with later additions can still be read.
  const Case cases[] = {
      {"no trimmed", [](Json& j) { j.erase("trimmed"); }, false},
      {"null metLimit", [](Json& j) { j["metLimit"] = nullptr; }, true},
      {"unknown key", [](Json& j) { j["future"] = 3; }, true},
      {"kind audio", [](Json& j) { j["kind"] = "audio"; }, false},
      {"source camera", [](Json& j) { j["source"] = "camera"; }, false},
      {"dragAndDrop", [](Json& j) { j["source"] = "dragAndDrop"; }, true},
      {"version 2", [](Json& j) { j["version"] = 2; }, true},
      {"text limit", [](Json& j) { j["limitBytes"] = "5"; }, false},
      {"place without latitude", [](Json& j) { j["place"] = Json{{"longitude", 2.0}}; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case edits a fresh copy, so one change can't affect the next.
    Json j = base;
    c.edit(j);
    EXPECT_EQ(CompressionRecord::fromJson(j).has_value(), c.readable);
  }
}

TEST(CompressionRecord, DerivedValues) {
  EXPECT_EQ(record(1000, 250).reduction(), 0.75);
  EXPECT_EQ(record(1000, 250).savedBytes(), 750);
  EXPECT_TRUE(record(1000, 1200).grew());
  // A file that grew saves nothing: both values stop at 0 instead of going negative. An input of 0
  // bytes also gives 0, with no division by it.
  EXPECT_EQ(record(1000, 1200).savedBytes(), 0);
  EXPECT_EQ(record(1000, 1200).reduction(), 0);
  EXPECT_EQ(record(0, 10).reduction(), 0);
  CompressionRecord r = record();
  r.inputFormat = "jpeg";
  r.outputFormat = "JPEG";
  EXPECT_TRUE(r.changedFormat());
  EXPECT_EQ(r.localZone(TimeZone()).identifier(), "Europe/Berlin");
  // A zone the system doesn't know falls back to the one passed in; a known one, as above, wins
  // over it.
  r.timeZoneIdentifier = "Nowhere/Else";
  EXPECT_EQ(r.localZone(*TimeZone::named("Asia/Tokyo")).identifier(), "Asia/Tokyo");
}

TEST(CaptureDetails, CameraNames) {
  struct Case {
    std::optional<std::string> make, model, name;
  };
  // The make goes before the model unless it is Apple or the model already starts with it, both in
  // any letter case. Spaces round either are dropped, a blank make counts as none, and without a
  // usable model there is no name.
  const Case cases[] = {
      {"Apple", "Phone 15", "Phone 15"}, {"APPLE", "Phone 15", "Phone 15"}, {"Acme", "Acme Z9", "Acme Z9"},
      {"acme", "ACME Z9", "ACME Z9"},    {"Zeta", "Q1", "Zeta Q1"},         {"  Zeta ", " Q1 ", "Zeta Q1"},
      {std::nullopt, "Q1", "Q1"},        {"  ", "Q1", "Q1"},                {"Zeta", std::nullopt, std::nullopt},
      {"Zeta", "   ", std::nullopt},
  };
  for (const auto& c : cases) {
    CaptureDetails d;
    d.cameraMake = c.make;
    d.cameraModel = c.model;
    EXPECT_EQ(d.cameraName(), c.name) << c.make.value_or("-") << "/" << c.model.value_or("-");
  }
  CaptureDetails empty;
  EXPECT_TRUE(empty.isEmpty());
  // Empty asks whether a field is set, not whether it has text.
  empty.cameraMake = "";
  EXPECT_FALSE(empty.isEmpty());
}

TEST(PlaceDetails, ValidityAndKeys) {
  // Zero for both coordinates is refused as a pair, while a single zero is a real place. The
  // limits of 90 and 180 are themselves valid.
  EXPECT_FALSE(at(0, 0).isValid());
  EXPECT_TRUE(at(0, 12.5).isValid());
  EXPECT_TRUE(at(90, 180).isValid());
  EXPECT_TRUE(at(-90, -180).isValid());
  EXPECT_FALSE(at(90.0001, 0).isValid());
  EXPECT_FALSE(at(0, 180.5).isValid());
  EXPECT_FALSE(at(std::nan(""), 3).isValid());
  // Rounding to two decimals gives nearby places the same key, and the trailing zero in 13.40 is
  // kept.
  EXPECT_EQ(at(52.52, 13.4).lookupKey(), "52.52,13.40");
  EXPECT_EQ(at(-33.8688, 151.2093).lookupKey(), "-33.87,151.21");
}

TEST(HistoryPolicy, AdmitsWhatThePersonAllows) {
  CompressionRecord r = record();
  r.place = at(48.85, 2.35);
  r.capture = CaptureDetails{};
  r.capture->cameraModel = "Q1";
  r.keptLocationInFile = true;
  EXPECT_FALSE((HistoryPolicy{false, true, true, true}).admit(r));
  // The recommended policy removes the place but keeps the note that the file holds a location. It
  // works on its own copy: the next policy still finds the place in r.
  auto kept = HistoryPolicy::recommended().admit(r);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->place);
  EXPECT_TRUE(kept->capture);
  EXPECT_EQ(kept->keptLocationInFile, true);
  HistoryPolicy withPlace{true, true, true, true};
  EXPECT_TRUE(withPlace.admit(r)->place);
  // Even a policy that allows everything drops an invalid place and details with no field set, yet
  // still admits the record.
  r.place = at(0, 0);
  r.capture = CaptureDetails{};
  EXPECT_FALSE(withPlace.admit(r)->place);
  EXPECT_FALSE(withPlace.admit(r)->capture);
}

}  // namespace
}  // namespace pictrove::engine
