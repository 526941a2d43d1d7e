/*
 * Pins the text and JSON forms of the agent types by comparing whole strings and by reading values
 * back. Requests, connections and results make a full trip through toJson and fromJson. The
 * readers return an empty optional for input they can't accept, so a test that goes on to use the
 * value asserts it first. Results have two renderings, plain lines or pretty JSON, chosen by the
 * flag passed to rendered.
 */
#include <gtest/gtest.h>

#include "Core/Agents/AgentCaptureLabel.h"
#include "Core/Agents/AgentConnection.h"
#include "Core/Agents/AgentExitCode.h"
#include "Core/Agents/AgentResult.h"
#include "Core/Agents/AgentWireRequest.h"
#include "Core/Agents/AgentWireResponse.h"

namespace pictrove {
namespace {

TEST(AgentExitCode, RawValuesMeaningsAndJson) {
  EXPECT_EQ(AgentExitCodes::fromRawValue(9), AgentExitCode::busy);
  EXPECT_EQ(AgentExitCodes::fromRawValue(0), AgentExitCode::ok);
  EXPECT_FALSE(AgentExitCodes::fromRawValue(10));
  EXPECT_FALSE(AgentExitCodes::fromRawValue(-1));
  EXPECT_EQ(AgentExitCodes::toJson(AgentExitCode::timedOut), Json(8));
  EXPECT_EQ(AgentExitCodes::meaning(AgentExitCode::appNotRunning), "Pictrove isn't running");
  // Each text is valid JSON, so the refusal comes from fromJson and not from the parser. The
  // quoted 3 and 3.5 show that a string or a fraction isn't turned into a code.
  for (const char* bad : {"10", "-1", "\"3\"", "3.5", "null"})
    EXPECT_FALSE(AgentExitCodes::fromJson(*json::parse(bad))) << bad;
  // A case's position in allCases has to equal its raw value, so moving one or leaving a gap in
  // the numbers breaks this loop.
  for (std::size_t i = 0; i < AgentExitCodes::allCases.size(); ++i)
    EXPECT_EQ(AgentExitCodes::rawValue(AgentExitCodes::allCases[i]), static_cast<int>(i));
}

TEST(AgentCaptureLabel, RawValueIsCaseSensitive) {
  AgentCaptureLabel label{};
  EXPECT_FALSE(fromString("Before", label));
  ASSERT_TRUE(fromString("before", label));
  EXPECT_EQ(label, AgentCaptureLabel::before);
  EXPECT_EQ((allCases<AgentCaptureLabel>()), (std::array{AgentCaptureLabel::before, AgentCaptureLabel::after}));
}

TEST(AgentWireResponse, FailureTextAndJson) {
  struct Case {
    AgentExitCode code;
    std::string message;
    bool json;
    std::string output;
  };
  const Case cases[] = {
      {AgentExitCode::usage, "The request is too large.", true, R"({"code":2,"error":"The request is too large."})"},
      {AgentExitCode::appNotRunning, "Pictrove isn't running.", false, "error: Pictrove isn't running."},
      {AgentExitCode::failed, "", false, "error: "},
      {AgentExitCode::failed, "a/b \"q\" \\ \n\x01", true, R"({"code":1,"error":"a/b \"q\" \\ \n\u0001"})"},
  };
  for (const auto& c : cases) {
    auto response = AgentWireResponse::failure(c.code, c.message, c.json);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.code, c.code);
    EXPECT_EQ(response.output, c.output);
  }
  // The brace and code take 10 characters, the error key 8, the quoted message 27 and the closing
  // brace 1. That makes 46, so there is no spacing and no final newline.
  EXPECT_EQ(AgentWireResponse::failure(AgentExitCode::usage, "The request is too large.", true).output.size(), 46u);
}

TEST(AgentWireRecords, ReadersRequireEveryMemberAndIgnoreUnknownOnes) {
  auto request = AgentWireRequest::fromJson(*json::parse(
      R"({"token":"T","channel":"mcp","client":"claude","arguments":["shot","--json"],"workingDirectory":"\/w","x":1})"));
  ASSERT_TRUE(request);
  EXPECT_EQ(*request, (AgentWireRequest{"T", AgentChannel::mcp, "claude", {"shot", "--json"}, "/w"}));
  EXPECT_EQ(AgentWireRequest::fromJson(request->toJson()), request);

  // One fault per row: a channel in the wrong case, an argument that isn't a string, no
  // workingDirectory, and an array where an object is expected.
  const char* unreadable[] = {
      R"({"token":"T","channel":"CLI","client":"c","arguments":[],"workingDirectory":"/"})",
      R"({"token":"T","channel":"cli","client":"c","arguments":[1],"workingDirectory":"/"})",
      R"({"token":"T","channel":"cli","client":"c","arguments":[]})",
      R"(["token"])",
  };
  for (const char* text : unreadable) EXPECT_FALSE(AgentWireRequest::fromJson(*json::parse(text))) << text;

  EXPECT_FALSE(AgentWireResponse::fromJson(*json::parse(R"({"ok":false,"code":10,"output":""})")));
  EXPECT_FALSE(AgentWireResponse::fromJson(*json::parse(R"({"ok":1,"code":1,"output":""})")));
  auto response = AgentWireResponse::fromJson(*json::parse(R"({"ok":true,"code":0,"output":"x"})"));
  ASSERT_TRUE(response);
  EXPECT_EQ(*response, (AgentWireResponse{true, AgentExitCode::ok, "x"}));

  auto connection = AgentConnection::fromJson(
      *json::parse(R"({"version":1,"processID":42,"appPath":"/opt/Pictrove","token":"abc","extra":true})"));
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->processID, 42);
  EXPECT_EQ(AgentConnection::fromJson(connection->toJson()), connection);
  // 4294967296 is 2^32, one more than 32 bits can hold. Cut to 32 bits it would read as process 0,
  // so it has to be refused rather than narrowed.
  EXPECT_FALSE(AgentConnection::fromJson(
      *json::parse(R"({"version":1,"processID":4294967296,"appPath":"/a","token":"abc"})")));
  EXPECT_FALSE(AgentConnection::fromJson(*json::parse(R"({"version":1,"processID":4,"token":"abc"})")));
}

AgentResult fullResult() {
  AgentResult r;
  r.action = "shot";
  r.file = "/home/me/Desktop/Screenshot.png";
  r.kind = CaptureKind::screenshot;
  r.width = 1440;
  r.height = 900;
  r.redacted = true;
  r.hiddenAreas = 1;
  return r;
}

TEST(AgentResult, TextLines) {
  EXPECT_EQ(fullResult().rendered(false),
            "file: /home/me/Desktop/Screenshot.png\nkind: screenshot\nsize: 1440 \u00D7 900 pixels\n"
            "redacted: yes, 1 area hidden");

  struct Case {
    std::optional<bool> redacted;
    std::optional<std::int64_t> hidden;
    std::string line;
  };
  // The hidden count matters only when redacted is true: false with 5 prints a bare no, and an
  // unset redacted prints nothing even with 3. The action is set in each row yet has no line in
  // the text form.
  const Case redaction[] = {
      {false, 5, "redacted: no"},
      {true, std::nullopt, "redacted: yes"},
      {true, 0, "redacted: yes, nothing sensitive found"},
      {true, 2, "redacted: yes, 2 areas hidden"},
      {std::nullopt, 3, ""},
  };
  for (const auto& c : redaction) {
    AgentResult r{"last"};
    r.redacted = c.redacted;
    r.hiddenAreas = c.hidden;
    EXPECT_EQ(r.rendered(false), c.line);
  }

  AgentResult all{"history search"};
  all.date = Date{1741079100};
  all.label = AgentCaptureLabel::after;
  all.note = "Stopped early.";
  all.markdown = "# A\nB";
  // The first snippet goes indented under its file, the empty one adds no line, and the name and
  // dates of matches aren't printed. An empty text differs from an unset one: it prints a
  // placeholder.
  all.matches = std::vector<AgentSearchMatch>{{"/a.png", "Name", "some text", Date{0}}, {"/b.png", std::nullopt, "", Date{0}}};
  all.text = "";
  EXPECT_EQ(all.rendered(false),
            "date: 2025-03-04T09:05:00Z\nlabel: after\nnote: Stopped early.\nmarkdown:\n# A\nB\n2 matches:\n/a.png\n"
            "  some text\n/b.png\ntext:\n(no text found)");

  AgentResult none{"history search"};
  // An empty list is a search that found nothing and gets its own sentence; an unset one, as in
  // fullResult, prints no such line.
  none.matches = std::vector<AgentSearchMatch>{};
  EXPECT_EQ(none.rendered(false), "No captures match.");
  none.matches->push_back({"/c.png", std::nullopt, std::nullopt, Date{0}});
  EXPECT_EQ(none.rendered(false), "1 match:\n/c.png");

  AgentResult half{"shot"};
  // The size line needs both width and height, so width alone leaves the text empty, while the
  // JSON still writes it.
  half.width = 10;
  EXPECT_EQ(half.rendered(false), "");
  EXPECT_EQ(half.rendered(true), "{\n  \"action\" : \"shot\",\n  \"width\" : 10\n}");
}

TEST(AgentResult, PrettyJsonWithSortedKeysAndPlainSlashes) {
  AgentResult r = fullResult();
  r.label = AgentCaptureLabel::before;
  r.date = Date{1741079100.75};
  r.matches = std::vector<AgentSearchMatch>{{"/a/b.png", std::nullopt, "s", Date{0}}};
  EXPECT_EQ(r.rendered(true),
            "{\n"
            "  \"action\" : \"shot\",\n"
            "  \"date\" : \"2025-03-04T09:05:00Z\",\n"
            "  \"file\" : \"/home/me/Desktop/Screenshot.png\",\n"
            "  \"height\" : 900,\n"
            "  \"hiddenAreas\" : 1,\n"
            "  \"kind\" : \"screenshot\",\n"
            "  \"label\" : \"before\",\n"
            "  \"matches\" : [\n"
            "    {\n"
            "      \"date\" : \"1970-01-01T00:00:00Z\",\n"
            "      \"file\" : \"/a/b.png\",\n"
            "      \"snippet\" : \"s\"\n"
            "    }\n"
            "  ],\n"
            "  \"redacted\" : true,\n"
            "  \"width\" : 1440\n"
            "}");
  auto back = AgentResult::fromJson(r.toJson());
  ASSERT_TRUE(back);
  // The JSON date has whole seconds, so 1741079100.75 comes back as 1741079100; the fraction is
  // dropped here before comparing.
  r.date = Date{1741079100};
  EXPECT_EQ(*back, r);
  EXPECT_FALSE(AgentResult::fromJson(*json::parse(R"({"file":"/a"})")));
  EXPECT_EQ(AgentResult::fromJson(*json::parse(R"({"action":"last","file":null})")), AgentResult{"last"});
}

}  // namespace
}  // namespace pictrove
