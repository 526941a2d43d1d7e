/*
 * Drives `McpServer` in this process, without threads, sockets or a running application.
 * `ServerFixture` replaces what the server depends on: jobs run inside the call that submits them,
 * written lines go to a vector, and the link records its arguments and gives back a canned reply.
 * A test passes one line to `receive` and can check the answer as soon as that returns. The cases
 * separate protocol errors, which carry a JSON-RPC `error`, from failed tool calls, which are
 * ordinary results with `isError` set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Core/Agents/AgentToolCatalog.h"
#include "Helpers/MCP/McpServer.h"

namespace pictrove {
namespace {

// One recorded call of the link, with the arguments in the order the link receives them; the
// fixture fills it by position, so the two orders must stay the same.
struct LinkCall {
  std::vector<std::string> words;
  AgentChannel channel;
  std::string client, workingDirectory;
  bool json;
};

// A server whose jobs run at once and whose link records its calls.
struct ServerFixture {
  explicit ServerFixture(bool wayland = false) : wayland(wayland) {}

  // Must stay above `server`: members are initialised in the order they are declared, and the
  // server's settings read this flag.
  bool wayland;
  std::vector<LinkCall> calls;
  std::vector<std::string> lines;
  // Set to true to act as a thread pool that takes no more jobs. It is read at each submission, so
  // a test can change it after the server has been built.
  bool refuseJobs = false;
  // What the link gives back for every call until a test assigns something else.
  AgentWireResponse reply{true, AgentExitCode::ok, R"({"action":"shot","file":"/home/jo/Desktop/a.png"})"};
  // The callbacks capture `this`, so a fixture must stay where it was built; a copy's callbacks
  // would still write to the first one's vectors.
  McpServer server{{
      .version = "2.3",
      .home = "/home/jo",
      .link =
          [this](const std::vector<std::string>& words, AgentChannel channel, const std::string& client,
                 const std::string& workingDirectory, bool json) {
            calls.push_back({words, channel, client, workingDirectory, json});
            return reply;
          },
      .run =
          [this](std::function<void()> job) {
            // Returns before the job is run, so a refused call never reaches the link and `calls`
            // stays empty.
            if (refuseJobs) return false;
            job();
            return true;
          },
      .write = [this](const std::string& line) { lines.push_back(line); },
      .waylandDesktop = wayland,
  }};

  // Sends one line and gives the one answer it produced.
  Json exchange(const std::string& line) {
    // Drops what earlier exchanges wrote, so the count below covers this line alone. `calls` isn't
    // cleared and keeps growing over a test.
    lines.clear();
    server.receive(line);
    EXPECT_EQ(lines.size(), 1u) << line;
    // An EXPECT doesn't stop the function, so this keeps `lines[0]` from being read when nothing
    // was written. The caller then gets a null value.
    if (lines.size() != 1) return nullptr;
    EXPECT_EQ(lines[0].find('\n'), std::string::npos);
    return *json::parse(lines[0]);
  }

  Json call(const std::string& params) {
    // The id is 7 in each call, which is the id the tests look for in the answer. `params` is
    // pasted in as raw JSON, so it may also be something other than an object.
    return exchange(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":)" + params + "}");
  }

  // The name is pasted into the JSON unescaped, so it must not hold quotes or backslashes.
  void initialize(const std::string& name = "Claude-Code") {
    exchange(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
             R"("capabilities":{},"clientInfo":{"name":")" + name + R"(","version":"1"}}})");
  }
};

TEST(McpServer, Initialize) {
  struct Case { const char* name; std::string requested; std::string answered; };
  const Case cases[] = {
      {"a known version is echoed", "2025-03-26", "2025-03-26"},
      {"the oldest known version", "2024-11-05", "2024-11-05"},
      {"an unknown version gets the newest", "2099-01-01", "2025-11-25"},
  };
  for (const auto& c : cases) {
    ServerFixture f;
    Json answer = f.exchange(R"({"jsonrpc":"2.0","id":"init","method":"initialize","params":{"protocolVersion":")" +
                             c.requested + R"(","capabilities":{},"clientInfo":{"name":"  Cursor ","version":"0.1"}}})");
    // The id is a string here and a number elsewhere; it has to come back with the type it was
    // sent with.
    EXPECT_EQ(answer["id"], "init") << c.name;
    EXPECT_EQ(answer["jsonrpc"], "2.0");
    const Json& result = answer["result"];
    EXPECT_EQ(result["protocolVersion"], c.answered) << c.name;
    EXPECT_EQ(json::dump(result["serverInfo"]), R"({"name":"Pictrove","version":"2.3"})");
    EXPECT_EQ(json::dump(result["capabilities"]), R"({"tools":{"listChanged":false}})");
    EXPECT_EQ(result["instructions"], std::string(AgentToolCatalog::instructions));
    EXPECT_EQ(f.server.client().name(), "  Cursor ");  // kept exactly as sent
  }
}

// On a Wayland desktop the window capture isn't listed: no window can be found by name there.
TEST(McpServer, ListsOnlyTheToolsTheDesktopServes) {
  for (bool wayland : {false, true}) {
    ServerFixture f(wayland);
    Json answer = f.exchange(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
    std::vector<std::string> names;
    for (const Json& tool : answer["result"]["tools"]) names.push_back(tool["name"]);
    EXPECT_EQ(names.size(), wayland ? 13u : 14u);
    EXPECT_EQ(std::find(names.begin(), names.end(), "capture_window") != names.end(), !wayland);
    // `capture_window` is first in the full list, so leaving it out moves `capture_area` to the
    // front, and the order of the others stays as it is.
    EXPECT_EQ(names.front(), wayland ? "capture_area" : "capture_window");
  }
}

TEST(McpServer, ListsTheCatalogue) {
  ServerFixture f;
  // The cursor is ignored: the list isn't split into pages, so the answer is complete and names no
  // next one.
  Json answer = f.exchange(R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"cursor":"x"}})");
  const Json& result = answer["result"];
  EXPECT_FALSE(result.contains("nextCursor"));
  const Json& tools = result["tools"];
  const auto& catalogue = AgentToolCatalog::tools();
  // Both sizes must hold before the loop, which uses one index for both lists.
  ASSERT_EQ(tools.size(), 14u);
  ASSERT_EQ(catalogue.size(), 14u);
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const Json& tool = tools[i];
    EXPECT_EQ(tool["name"], catalogue[i].name);
    EXPECT_EQ(tool["title"], catalogue[i].title);
    EXPECT_EQ(tool["description"], catalogue[i].description);
    EXPECT_EQ(json::dump(tool["inputSchema"]), json::dump(McpServer::value(catalogue[i].inputSchema())));
    Json annotations = Json::object();
    annotations["title"] = catalogue[i].title;
    annotations["readOnlyHint"] = catalogue[i].readOnly;
    annotations["destructiveHint"] = false;
    // The hint for repeatable calls follows the same flag as the read-only hint, so a tool that
    // isn't read-only is listed as not idempotent either.
    annotations["idempotentHint"] = catalogue[i].readOnly;
    annotations["openWorldHint"] = false;
    EXPECT_EQ(tool["annotations"], annotations) << catalogue[i].name;
    // Five keys are name, title, description, inputSchema and annotations, so any further key
    // makes this fail.
    EXPECT_EQ(tool.size(), 5u) << "no icons, output schema or metadata";
  }
  // Integer schema values stay integers on the wire, others are written as
  // numbers with a fraction.
  const std::string window = json::dump(tools[0]["inputSchema"]["properties"]["window"]);
  EXPECT_NE(window.find(R"("maxLength":200)"), std::string::npos) << window;
  std::string seconds;
  for (const auto& tool : tools)
    if (tool["name"] == "record_clip") seconds = json::dump(tool["inputSchema"]["properties"]["seconds"]);
  // The bound is written as `1.0`, not `1`. An empty `seconds`, when no tool is called
  // `record_clip`, fails here too.
  EXPECT_NE(seconds.find(R"("minimum":1.0)"), std::string::npos) << seconds;
}

TEST(McpServer, SchemaValues) {
  // The last number is 2^64 - 1, which fits an unsigned 64-bit integer but no signed one, and a
  // double would round it. It comes through unchanged only if unsigned values are converted as
  // such.
  const AgentJSON schema = AgentJSON::parse(R"({"a":[1,2.5,"s",true,null],"b":{"c":-4},"d":18446744073709551615})");
  const Json converted = McpServer::value(schema);
  EXPECT_EQ(json::dump(converted), R"({"a":[1,2.5,"s",true,null],"b":{"c":-4},"d":18446744073709551615})");
  EXPECT_TRUE(converted["a"][0].is_number_integer());
  EXPECT_TRUE(converted["a"][1].is_number_float());
}

// Null has no counterpart among the tool values, so one null at any depth makes the whole
// conversion give nothing, not a value with a gap in it.
TEST(McpServer, ToolValues) {
  struct Case { const char* name; std::string json; std::optional<AgentToolValue> expected; };
  const Case cases[] = {
      {"integer becomes a number", "3", AgentToolValue(3.0)},
      {"fraction", "-2.5", AgentToolValue(-2.5)},
      {"string", R"("hi")", AgentToolValue("hi")},
      {"bool", "false", AgentToolValue(false)},
      {"nested", R"([{"a":[1,"b"]}])",
       AgentToolValue(AgentToolValue::Array{AgentToolValue::Object{
           {"a", AgentToolValue(AgentToolValue::Array{AgentToolValue(1.0), AgentToolValue("b")})}}})},
      {"null", "null", std::nullopt},
      {"array holding null", "[1,null]", std::nullopt},
      {"object holding null deep down", R"({"a":{"b":[null]}})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(McpServer::toolValue(*json::parse(c.json)), c.expected) << c.name;
  // Binary values can't come from JSON text; they exist only in the library's own type, and are
  // refused in the same way as null.
  EXPECT_FALSE(McpServer::toolValue(Json::binary({1, 2, 3})));
  EXPECT_NE(McpServer::toolValue(*json::parse("3"))->number(), nullptr);
}

TEST(McpServer, ForwardsToolCalls) {
  ServerFixture f;
  f.initialize("Claude-Code");
  Json answer = f.call(R"({"name":"search_captures","arguments":{"query":"login error"}})");
  ASSERT_EQ(f.calls.size(), 1u);
  // The query stays one word in spite of its space, and it stands after `--`, so a query that
  // begins with a dash can't be read as an option.
  EXPECT_EQ(f.calls[0].words, (std::vector<std::string>{"history", "search", "--json", "--", "login error"}));
  EXPECT_EQ(f.calls[0].channel, AgentChannel::mcp);
  EXPECT_EQ(f.calls[0].client, "Claude-Code");
  EXPECT_EQ(f.calls[0].workingDirectory, "/home/jo");
  EXPECT_TRUE(f.calls[0].json);
  // The link's JSON is passed on as a string, which is why its quotes come out escaped within the
  // outer JSON.
  EXPECT_EQ(json::dump(answer["result"]),
            R"({"content":[{"type":"text","text":"{\"action\":\"shot\",\"file\":\"/home/jo/Desktop/a.png\"}"}],)"
            R"("isError":false})");

  // A failure of the request itself is a tool result, not a protocol error.
  f.reply = AgentWireResponse::failure(AgentExitCode::denied, "The person said no.", true);
  answer = f.call(R"({"name":"get_last_capture"})");
  // No `arguments` were sent at all, and the call is still forwarded, as if they were empty.
  // `back()` is needed because the first call is still recorded.
  EXPECT_EQ(f.calls.back().words, (std::vector<std::string>{"last", "--json"}));
  EXPECT_EQ(answer["result"]["isError"], true);
  EXPECT_EQ(answer["result"]["content"][0]["text"], R"({"code":5,"error":"The person said no."})");
}

TEST(McpServer, CallBeforeInitializeHasNoClientName) {
  ServerFixture f;
  f.call(R"({"name":"get_last_capture","arguments":{}})");
  ASSERT_EQ(f.calls.size(), 1u);
  // The call isn't refused for coming before `initialize`; it goes to the link with an empty
  // client name.
  EXPECT_EQ(f.calls[0].client, "");
}

// Each of these is stopped while the parameters are read, with code -32602 and a sentence naming
// the part at fault, so the link is never asked.
TEST(McpServer, RefusedCalls) {
  struct Case { const char* name; std::string params; int code; std::string message; };
  const Case cases[] = {
      {"null argument", R"({"name":"search_captures","arguments":{"query":null}})", -32602,
       "Invalid params: query has an unsupported type"},
      {"array holding null", R"({"name":"annotate_capture","arguments":{"file":"last","marks":[null]}})", -32602,
       "Invalid params: marks has an unsupported type"},
      {"arguments not an object", R"({"name":"get_last_capture","arguments":[1]})", -32602,
       "Invalid params: arguments must be an object"},
      {"no tool name", R"({"arguments":{}})", -32602, "Invalid params: name must be a string"},
      {"params not an object", R"("shot")", -32602, "Invalid params: params must be an object"},
  };
  for (const auto& c : cases) {
    ServerFixture f;
    Json answer = f.call(c.params);
    EXPECT_EQ(answer["id"], 7) << c.name;
    EXPECT_EQ(answer["error"]["code"], c.code) << c.name;
    EXPECT_EQ(answer["error"]["message"], c.message) << c.name;
    EXPECT_TRUE(f.calls.empty()) << c.name;
  }
}

// Here the parameters are well formed but the catalogue can't serve them. The caller gets a normal
// result with `isError` set and code 2 in its text, and no protocol error.
TEST(McpServer, CatalogueFailuresAreToolResults) {
  struct Case { const char* name; std::string params; std::string text; };
  const Case cases[] = {
      {"unknown tool", R"({"name":"format_disk","arguments":{}})", R"({"code":2,"error":"Unknown tool format_disk."})"},
      {"missing required argument", R"({"name":"search_captures"})", ""},
  };
  for (const auto& c : cases) {
    ServerFixture f;
    Json answer = f.call(c.params);
    EXPECT_EQ(answer["result"]["isError"], true) << c.name;
    const std::string text = answer["result"]["content"][0]["text"];
    // An empty `text` in a case means that the sentence isn't compared, only its code below.
    if (!c.text.empty()) {
      EXPECT_EQ(text, c.text) << c.name;
    }
    EXPECT_EQ(json::parse(text).value_or(Json())["code"], 2) << c.name;
    EXPECT_TRUE(f.calls.empty()) << c.name;
  }
}

// The id is echoed whenever it is a string or a number, even if the rest of the message is wrong;
// otherwise it is null. In the batch, three entries give two answers: the ping's and the error for
// `5`, with nothing for the notification.
TEST(McpServer, ProtocolErrors) {
  struct Case { const char* name; std::string line; std::string answer; };
  const Case cases[] = {
      {"not JSON", R"({"jsonrpc":"2.0",)", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
      {"not an object", "42", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {"empty batch", "[]", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {"wrong version", R"({"jsonrpc":"1.0","id":3,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":3,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {"method not a string", R"({"jsonrpc":"2.0","id":3,"method":5})",
       R"({"jsonrpc":"2.0","id":3,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {"id of the wrong type", R"({"jsonrpc":"2.0","id":[1],"method":"ping"})",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {"unknown method", R"({"jsonrpc":"2.0","id":"x","method":"resources/list"})",
       R"({"jsonrpc":"2.0","id":"x","error":{"code":-32601,"message":"Method not found: resources/list"}})"},
      {"ping", R"({"jsonrpc":"2.0","id":4,"method":"ping"})", R"({"jsonrpc":"2.0","id":4,"result":{}})"},
      {"batch answered as one array",
       R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","method":"notifications/initialized"},5])",
       R"([{"jsonrpc":"2.0","id":1,"result":{}},{"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}}])"},
  };
  for (const auto& c : cases) {
    ServerFixture f;
    // Comparing the dumped text checks the order of the keys as well as their values.
    EXPECT_EQ(json::dump(f.exchange(c.line)), c.answer) << c.name;
  }
}

// None of these may produce a line: blank input, messages without an id, and answers to requests
// the server never sent. A batch made up of notifications gives no empty array either.
TEST(McpServer, SilentMessages) {
  const std::string lines[] = {
      "",
      "  \r",
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
      R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":7}})",
      R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"get_last_capture"}})",  // no id: a notification
      R"({"jsonrpc":"2.0","id":9,"result":{}})",
      R"({"jsonrpc":"2.0","id":9,"error":{"code":1,"message":"x"}})",
      R"([{"jsonrpc":"2.0","method":"notifications/initialized"}])",
  };
  for (const auto& line : lines) {
    ServerFixture f;
    f.server.receive(line);
    EXPECT_TRUE(f.lines.empty()) << line;
    EXPECT_TRUE(f.calls.empty()) << line;
  }
}

TEST(McpServer, DeepNestingIsRefusedWithTheCallsId) {
  // `nested(2)` gives `[["x"]]`. The message, its params and its arguments add three levels around
  // it, so the shallow case is 13 deep, well below the limit of 64.
  auto nested = [](int depth) { return std::string(depth, '[') + "\"x\"" + std::string(depth, ']'); };
  struct Case { const char* name; std::string line; bool refused; };
  const Case cases[] = {
      {"a shallow argument",
       R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"get_last_capture","arguments":{"a":)" +
           nested(10) + "}}}",
       false},
      {"30,000 levels",
       R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"get_last_capture","arguments":{"a":)" +
           nested(30000) + "}}}",
       true},
      {"deep params of a ping", R"({"jsonrpc":"2.0","id":7,"method":"ping","params":{"a":)" + nested(200) + "}}", true},
  };
  for (const auto& c : cases) {
    ServerFixture f;
    Json answer = f.exchange(c.line);
    // The id is still 7 for the refused messages, so the client can tell which of its calls
    // failed.
    EXPECT_EQ(answer["id"], 7) << c.name;
    if (c.refused) {
      EXPECT_EQ(answer["error"]["code"], McpServer::invalidRequest) << c.name;
      EXPECT_EQ(answer["error"]["message"], "Invalid Request: the message nests deeper than 64 levels") << c.name;
      EXPECT_TRUE(f.calls.empty()) << c.name;
    } else {
      EXPECT_FALSE(answer.contains("error")) << c.name;
    }
  }
}

// A call the pool won't take must still be answered, or the client would wait for it without end.
TEST(McpServer, CallsThatFindNoThreadAreAnsweredWithAnError) {
  ServerFixture f;
  f.refuseJobs = true;
  Json single = f.call(R"({"name":"get_last_capture"})");
  EXPECT_EQ(json::dump(single),
            R"({"jsonrpc":"2.0","id":7,"error":{"code":-32000,"message":"Too many calls at once. Try again when )"
            R"(earlier calls have been answered."}})");
  Json batch = f.exchange(R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","method":"x"},)"
                          R"({"jsonrpc":"2.0","id":"b","method":"ping"}])");
  // A batch is refused as a whole, yet each entry with an id gets its own error: ids 1 and `b`.
  // The notification between them gets none, so three messages give two answers.
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(batch[0]["id"], 1);
  EXPECT_EQ(batch[1]["id"], "b");
  EXPECT_EQ(batch[1]["error"]["code"], McpServer::serverBusy);
  EXPECT_TRUE(f.calls.empty());
}

}  // namespace
}  // namespace pictrove
