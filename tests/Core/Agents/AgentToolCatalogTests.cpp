/*
 * Follows a tool call from its arguments to the command line words that are sent on.
 * AgentToolCatalog::call checks the arguments, then either hands the words to a sender or answers
 * at once with a usage error and sends nothing. A recording sender takes the receiver's place, so
 * both outcomes can be read off it. Further tests check the schemas that describe the tools, the
 * tools listed per desktop, the reading of JSON values and the writing of numbers.
 */
#include <gtest/gtest.h>

#include <set>

#include "Core/Agents/AgentNumberText.h"
#include "Core/Agents/AgentToolCatalog.h"
#include "Core/Agents/SortedJson.h"

namespace pictrove {
namespace {

using Object = AgentToolValue::Object;
using Words = std::vector<std::string>;

// Keeps the words it is given and answers with the fixed output "sent". A refusal carries an error
// text instead, so the output alone tells whether a call got through.
class RecordingSender : public AgentRequestSender {
 public:
  AgentWireResponse send(const Words& words) override {
    sent.push_back(words);
    return {true, AgentExitCode::ok, "sent"};
  }
  std::vector<Words> sent;
};

// The sender stays with the caller, who looks at its sent list afterwards.
AgentWireResponse call(const std::string& tool, const Object& args, RecordingSender& sender) {
  return AgentToolCatalog::call(tool, args, sender, "/home/me");
}

Object rect(double x, double y, double w, double h) { return {{"x", x}, {"y", y}, {"width", w}, {"height", h}}; }

TEST(AgentToolCatalog, SampleCallsBecomeRequestWords) {
  // The text holds a comma on purpose. It comes last in "40,30,Click here, now", so the first two
  // commas separate and later ones belong to the text.
  Object textMark{{"type", "text"}, {"x", 40}, {"y", 30}, {"text", "Click here, now"}};
  Object arrow{{"type", "arrow"}, {"x", 12.5}, {"y", 1}, {"to_x", 3}, {"to_y", 4}};
  Object box = rect(1, 2, 3, 4);
  box["type"] = "box";
  Object step{{"type", "step"}, {"x", 5}, {"y", 6}};
  Object cropArgs = rect(0, 0, 800, 600);
  cropArgs["file"] = "last";
  struct Case {
    std::string tool;
    Object args;
    Words words;
  };
  // The words are the command, its options and --json. A switch at its default adds nothing:
  // redact true and gif false leave no word, while redact false becomes --no-redact. Widths and
  // paddings are rounded, 800.5 to 801 and 40.5 to 41, but seconds and scales keep their
  // fractions. A search query follows a bare --, so that -h is taken as text and not as an option.
  const Case cases[] = {
      {"capture_window", {{"window", "Safari"}}, {"shot", "--window", "Safari", "--json"}},
      {"capture_area", rect(0, 0, 800, 600), {"shot", "--area", "0,0,800,600", "--json"}},
      {"capture_same_area", {{"label", "before"}}, {"same-area", "--label", "before", "--json"}},
      {"get_last_capture", {{"redact", true}}, {"last", "--json"}},
      {"get_last_capture", {{"redact", false}}, {"last", "--no-redact", "--json"}},
      {"get_last_capture", {{"out", "/tmp/last.png"}}, {"last", "--out", "/tmp/last.png", "--json"}},
      {"ocr_last", {}, {"last", "--ocr", "--json"}},
      {"search_captures", {{"query", "-h"}, {"redact", false}},
       {"history", "search", "--no-redact", "--json", "--", "-h"}},
      {"record_clip", {{"seconds", 10}}, {"record", "10", "--json"}},
      {"record_clip", {{"seconds", 2.5}, {"x", -10}, {"y", 0}, {"width", 100}, {"height", 50}},
       {"record", "2.5", "--area", "-10,0,100,50", "--json"}},
      {"crop_capture", cropArgs, {"edit", "crop", "last", "--rect", "0,0,800,600", "--json"}},
      {"annotate_capture",
       {{"file", "/a.png"},
        {"marks", AgentToolValue::Array{textMark, arrow, box, step}},
        {"color", "blue"},
        {"redact", false}},
       {"edit", "annotate", "/a.png", "--text", "40,30,Click here, now", "--arrow", "12.5,1,3,4", "--box", "1,2,3,4",
        "--step", "5,6", "--color", "blue", "--no-redact", "--json"}},
      {"redact_capture",
       {{"file", "last"}, {"regions", AgentToolValue::Array{rect(1, 2, 3, 4), rect(5, 6, 7, 8)}}},
       {"edit", "redact", "last", "--region", "1,2,3,4", "--region", "5,6,7,8", "--json"}},
      {"resize_capture", {{"file", "last"}, {"width", 800.5}}, {"edit", "resize", "last", "--width", "801", "--json"}},
      {"resize_capture", {{"file", "last"}, {"scale", 0.25}}, {"edit", "resize", "last", "--scale", "0.25", "--json"}},
      {"compress_capture", {{"file", "last"}, {"size_mb", 8}}, {"edit", "compress", "last", "--size", "8", "--json"}},
      {"compress_capture", {{"file", "last"}, {"quality", 0.7}},
       {"edit", "compress", "last", "--quality", "0.7", "--json"}},
      {"pair_captures", {{"before", "last-before"}, {"after", "last-after"}, {"gif", false}},
       {"pair", "--before", "last-before", "--after", "last-after", "--json"}},
      {"pair_captures", {{"before", "/a.png"}, {"after", "/b.png"}, {"gif", true}},
       {"pair", "--before", "/a.png", "--after", "/b.png", "--gif", "--json"}},
      {"pair_captures", {{"before", "/a.png"}, {"after", "/b.png"}, {"layout", "side"}, {"out", "/o/"}},
       {"pair", "--before", "/a.png", "--after", "/b.png", "--layout", "side", "--out", "/o/", "--json"}},
      {"beautify_capture",
       {{"file", "last"},
        {"preset", "Clean"},
        {"padding", 40.5},
        {"background", "transparent"},
        {"corner_radius", 12},
        {"shadow", 0},
        {"size", "x"}},
       {"edit", "beautify", "last", "--preset", "Clean", "--padding", "41", "--background", "transparent",
        "--corners", "12", "--shadow", "0", "--size", "x", "--json"}},
  };
  for (const auto& c : cases) {
    // A new sender for each case, or the count of one below would include earlier requests.
    RecordingSender sender;
    auto response = call(c.tool, c.args, sender);
    EXPECT_EQ(response.output, "sent") << c.tool << ": " << response.output;
    ASSERT_EQ(sender.sent.size(), 1u) << c.tool;
    EXPECT_EQ(sender.sent[0], c.words) << c.tool;
  }
}

TEST(AgentToolCatalog, RefusalsAnsweredAtOnceInJson) {
  // badMark and noX share an unknown type and differ in x. The first is told the valid types, the
  // second that it needs x and y, so the coordinates are checked before the type.
  Object badMark{{"type", "star"}, {"x", 1}, {"y", 2}};
  Object noX{{"type", "star"}, {"y", 2}};
  // One more than the 50 marks the schema allows. Each mark is valid by itself, so only their
  // number can be refused.
  AgentToolValue::Array fiftyOne(51, AgentToolValue(Object{{"type", "step"}, {"x", 1}, {"y", 1}}));
  struct Case {
    std::string tool;
    Object args;
    std::string message;
  };
  // Some rows hold two errors and so fix the order of the checks. Of two unknown arguments alpha
  // is named, not zeta, and an empty list of marks with the color pink is told about the color.
  // Other rows sit just past a limit, such as 61 seconds or 201 letters. "a\0b" needs its length
  // of 3 spelled out, since the string would otherwise end at the zero byte. The file names that
  // begin with a dash are refused, though -h passes as a search query.
  const Case cases[] = {
      {"foo", {}, "Unknown tool foo."},
      {"get_last_capture", {{"zeta", 1}, {"alpha", 1}}, "get_last_capture has no argument alpha."},
      {"record_clip", {{"seconds", 10}, {"redact", true}}, "record_clip has no argument redact."},
      {"capture_area", {{"x", 0}, {"width", 1}, {"height", 1}}, "capture_area needs y."},
      {"record_clip", {{"seconds", 10}, {"x", 0}, {"y", 0}}, "Give all of x, y, width and height, or none."},
      {"record_clip", {{"seconds", 61}}, "seconds is out of range: from 1 to 60."},
      {"record_clip", {{"seconds", 90}}, "seconds is out of range: from 1 to 60."},
      {"compress_capture", {{"file", "last"}, {"size_mb", 0}}, "size_mb is out of range: from 0.01 to 2000."},
      {"resize_capture", {{"file", "last"}, {"scale", 9}}, "scale is out of range: from 0.01 to 8."},
      // Bounds as a person writes them, never "1e+05".
      {"capture_area", {{"x", 0}, {"y", 0}, {"width", 0}, {"height", 1}}, "width is out of range: from 1 to 100,000."},
      {"capture_area", {{"x", -100001}, {"y", 0}, {"width", 1}, {"height", 1}},
       "x is out of range: from -100,000 to 100,000."},
      {"resize_capture", {{"file", "last"}}, "resize_capture needs width, height or scale."},
      {"record_clip", {{"seconds", "10"}}, "seconds must be a number."},
      {"capture_window", {{"window", std::string(201, 'w')}}, "window isn't a valid value."},
      {"capture_window", {{"window", Object{}}}, "window must be a string."},
      {"capture_window", {{"window", std::string("a\0b", 3)}}, "window isn't a valid value."},
      {"capture_window", {{"window", "Safari"}, {"redact", "no"}}, "redact must be a boolean."},
      {"annotate_capture", {{"file", "last"}, {"marks", AgentToolValue::Array{}}, {"color", "pink"}},
       "color isn't a valid value."},
      {"annotate_capture", {{"file", "last"}, {"marks", "all"}}, "marks must be an array."},
      {"annotate_capture", {{"file", "last"}, {"marks", fiftyOne}}, "marks has too many items."},
      {"annotate_capture", {{"file", "last"}, {"marks", AgentToolValue::Array{}}},
       "marks needs at least one mark."},
      {"annotate_capture", {{"file", "last"}, {"marks", AgentToolValue::Array{badMark}}},
       "A mark's type is arrow, box, text or step."},
      {"annotate_capture", {{"file", "last"}, {"marks", AgentToolValue::Array{noX}}},
       "Each mark needs a type and x and y numbers."},
      {"annotate_capture",
       {{"file", "last"}, {"marks", AgentToolValue::Array{Object{{"type", "arrow"}, {"x", 1}, {"y", 1}}}}},
       "An arrow needs to_x and to_y."},
      {"annotate_capture",
       {{"file", "last"}, {"marks", AgentToolValue::Array{Object{{"type", "text"}, {"x", 1}, {"y", 1}}}}},
       "A text mark needs text."},
      {"annotate_capture",
       {{"file", "last"}, {"marks", AgentToolValue::Array{Object{{"type", "box"}, {"x", 1}, {"y", 1}}}}},
       "A rect needs x, y, width and height numbers."},
      {"redact_capture", {{"file", "last"}, {"regions", AgentToolValue::Array{AgentToolValue(3)}}},
       "Each region is an object with x, y, width and height."},
      {"redact_capture", {{"file", "last"}, {"redact", false}}, "Nothing to hide: give regions, or leave redact on."},
      {"capture_same_area", {{"label", "later"}}, "label isn't a valid value."},
      {"resize_capture", {{"file", "last"}, {"scale", 0.5}, {"width", 10}},
       "Use scale, or width and height, not both."},
      {"crop_capture", {{"file", "--out=/etc/x"}, {"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}},
       "file isn't a valid value."},
      {"crop_capture", {{"file", "-h"}, {"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}, "file isn't a valid value."},
      {"get_last_capture", {{"out", std::string(1025, 'a')}}, "out isn't a valid value."},
      {"pair_captures", {{"before", "/a.png"}, {"after", "/a.png"}},
       "Pick two different captures for before and after."},
  };
  for (const auto& c : cases) {
    RecordingSender sender;
    auto response = call(c.tool, c.args, sender);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.code, AgentExitCode::usage);
    EXPECT_EQ(response.output, SortedJson::compact({{"code", 2}, {"error", c.message}})) << c.tool;
    // The check has to come before the sending, so a refused call leaves the sender's list empty.
    EXPECT_TRUE(sender.sent.empty()) << c.tool;
    // An MCP client has arguments, not the command line's options.
    EXPECT_EQ(c.message.find("--"), std::string::npos) << c.message;
  }
  RecordingSender sender;
  // Spelled out by hand once, because the loop builds its expected text with SortedJson and could
  // miss a change in that writer.
  EXPECT_EQ(call("foo", {}, sender).output, R"({"code":2,"error":"Unknown tool foo."})");
}

// Checks a schema against the parts of JSON Schema the catalogue uses.
void expectValidSchema(const AgentJSON& schema, const std::string& where) {
  static const std::set<std::string> types{"object", "string", "number", "boolean", "array", "integer"};
  // A keyword outside this set fails the test, so one newly used in the catalogue has to be added
  // here, along with a check of its value.
  static const std::set<std::string> keywords{"type",     "description", "properties", "required",  "enum",
                                              "items",    "maxItems",    "minimum",    "maximum",   "maxLength",
                                              "additionalProperties"};
  // A failed ASSERT ends just this call of the helper; the caller goes on with its next schema.
  ASSERT_TRUE(schema.is_object()) << where;
  for (auto it = schema.begin(); it != schema.end(); ++it) EXPECT_TRUE(keywords.contains(it.key())) << where << it.key();
  // The next line reads type as a string, so a schema without one has to stop here.
  ASSERT_TRUE(schema.contains("type") && schema["type"].is_string()) << where;
  const std::string type = schema["type"];
  EXPECT_TRUE(types.contains(type)) << where;
  if (schema.contains("description")) {
    EXPECT_TRUE(schema["description"].is_string()) << where;
  }
  for (const char* count : {"maxLength", "maxItems"})
    if (schema.contains(count)) {
      EXPECT_TRUE(schema[count].is_number_integer() && schema[count] >= 0) << where;
    }
  for (const char* bound : {"minimum", "maximum"})
    if (schema.contains(bound)) {
      EXPECT_TRUE(schema[bound].is_number()) << where;
    }
  if (schema.contains("minimum") && schema.contains("maximum")) {
    EXPECT_LE(schema["minimum"].get<double>(), schema["maximum"].get<double>()) << where;
  }
  if (schema.contains("enum")) {
    ASSERT_TRUE(schema["enum"].is_array() && !schema["enum"].empty()) << where;
    std::set<std::string> seen;
    // insert gives false for a value already in the set, which is how a repeated choice is caught.
    for (const auto& e : schema["enum"]) EXPECT_TRUE(e.is_string() && seen.insert(e.get<std::string>()).second);
  }
  if (type == "array") {
    ASSERT_TRUE(schema.contains("items")) << where;
    // The path grows with each level, so a fault in the x of a mark is reported under
    // annotate_capture.marks.items.x.
    expectValidSchema(schema["items"], where + ".items");
  }
  if (type == "object") {
    ASSERT_TRUE(schema["properties"].is_object()) << where;
    // The list must be there even when no argument is required; get_last_capture has an empty one.
    ASSERT_TRUE(schema["required"].is_array()) << where;
    // Tells a client in advance what the call itself enforces when it answers "has no argument".
    EXPECT_EQ(schema["additionalProperties"], false) << where;
    std::set<std::string> required;
    for (const auto& name : schema["required"]) {
      ASSERT_TRUE(name.is_string());
      // A required name that isn't declared could never be given, since additionalProperties is
      // false.
      EXPECT_TRUE(schema["properties"].contains(name.get<std::string>())) << where << name;
      EXPECT_TRUE(required.insert(name.get<std::string>()).second) << where;
    }
    for (auto it = schema["properties"].begin(); it != schema["properties"].end(); ++it)
      expectValidSchema(it.value(), where + "." + it.key());
  }
}

TEST(AgentToolCatalog, FourteenToolsWithValidSchemas) {
  const auto& tools = AgentToolCatalog::tools();
  // A tool added or removed changes this count and also the 13 and 14 in the test of the desktops
  // below.
  ASSERT_EQ(tools.size(), 14u);
  std::set<std::string> names;
  for (const auto& tool : tools) {
    EXPECT_TRUE(names.insert(tool.name).second);
    // back() is undefined on an empty list, so a tool needs at least one argument, and the last
    // must be out or redact.
    EXPECT_EQ(tool.arguments.back().name == "out" || tool.arguments.back().name == "redact", true) << tool.name;
    auto schema = tool.inputSchema();
    expectValidSchema(schema, tool.name);
    // expectValidSchema has already asked for type, properties, required and additionalProperties.
    // Those are the four, so any further keyword at the top level fails here.
    EXPECT_EQ(schema.size(), 4u);
    // The schema text is itself valid JSON.
    EXPECT_TRUE(json::parse(SortedJson::compact(schema))) << tool.name;
    // record_clip is the one tool without redact, which fits its refusal of that argument in the
    // table above.
    EXPECT_EQ(schema["properties"].contains("redact"), tool.name != "record_clip") << tool.name;
  }
  auto last = std::find_if(tools.begin(), tools.end(), [](const auto& t) { return t.name == "get_last_capture"; });
  EXPECT_EQ(last->inputSchema()["required"], AgentJSON::array());
  EXPECT_TRUE(last->readOnly);
  auto annotate = std::find_if(tools.begin(), tools.end(), [](const auto& t) { return t.name == "annotate_capture"; });
  auto marks = annotate->inputSchema()["properties"]["marks"];
  EXPECT_EQ(marks["maxItems"], 50);
  // These are the parts that arrows, boxes, texts and steps share. What depends on the type is
  // left to the call, which answers, for example, "An arrow needs to_x and to_y."
  EXPECT_EQ(marks["items"]["required"], AgentJSON({"type", "x", "y"}));
  EXPECT_EQ(annotate->inputSchema()["properties"]["color"]["enum"],
            AgentJSON({"red", "orange", "yellow", "green", "blue", "purple", "black", "white"}));
  // The maxLength of 200 agrees with the refusal of a window of 201 letters above.
  EXPECT_EQ(AgentToolCatalog::tools()[0].arguments[0].schema(),
            AgentJSON({{"type", "string"},
                       {"description", "App name (for example Firefox) or window title. The frontmost matching window "
                                       "is used."},
                       {"maxLength", 200}}));
}

// A Wayland desktop lists every tool but the window capture, which it can't
// serve; an X11 desktop lists all fourteen.
TEST(AgentToolCatalog, ListsOnlyWhatTheDesktopServes) {
  for (bool wayland : {false, true}) {
    std::vector<std::string> listed;
    for (const auto& tool : AgentToolCatalog::tools())
      if (AgentToolCatalog::serves(tool, wayland)) listed.push_back(tool.name);
    EXPECT_EQ(listed.size(), wayland ? 13u : 14u);
    // Both sides are bools, so one line checks that the tool is listed on X11 and absent on
    // Wayland.
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "capture_window") != listed.end(), !wayland);
  }
}

TEST(AgentToolValue, FromJsonRefusesNull) {
  auto value = AgentToolValue::fromJson(*json::parse(R"({"a":[1,"x",true],"b":{"c":2.5}})"));
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, AgentToolValue(Object{{"a", AgentToolValue::Array{1, "x", true}}, {"b", Object{{"c", 2.5}}}}));
  // A null deep inside refuses the whole value; it is not just dropped from its list.
  EXPECT_FALSE(AgentToolValue::fromJson(*json::parse(R"({"a":[null]})")));
}

}  // namespace
}  // namespace pictrove

namespace pictrove {
namespace {

TEST(AgentNumberText, WritesANumberAsAPersonDoes) {
  // 2000 stays as it is, while 16384 gets a comma and becomes 16,384; the sign and the fraction
  // take no part in the grouping. Very large and very small numbers are written out without an
  // exponent, 1e20 with all its zeros. Refusals such as "from 1 to 100,000" show numbers in the
  // same form.
  const std::pair<double, const char*> cases[] = {
      {100000, "100,000"}, {-100000, "-100,000"}, {16384, "16,384"}, {2000, "2000"},   {60, "60"},
      {0.01, "0.01"},      {1234567.5, "1,234,567.5"}, {1e20, "100,000,000,000,000,000,000"}, {0.00001, "0.00001"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(AgentNumberText::written(value), text) << value;
}

}  // namespace
}  // namespace pictrove
