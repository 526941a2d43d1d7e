/*
 * Takes JSON-RPC messages line by line, checks them and writes the answers through the
 * environment. receive parses and decides where a message runs: batches and tool calls become
 * jobs, the rest is answered at once. Either way answer does the work for a single message and
 * turns a thrown RpcError into an error answer. Jobs may run at the same time as receive, and the
 * client's name, which initialize stores and tool calls read, has its own lock.
 */
#include "Helpers/MCP/McpServer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Core/Agents/AgentToolCatalog.h"

namespace pictrove {

namespace {

// A request that is answered with a JSON-RPC error.
struct RpcError {
  int code;
  std::string message;
};

// A null id stands for a request whose id could not be read or is not valid.
Json errorAnswer(const Json& id, int code, const std::string& message) {
  Json error = Json::object();
  error["code"] = code;
  error["message"] = message;
  Json answer = Json::object();
  answer["jsonrpc"] = "2.0";
  answer["id"] = id;
  answer["error"] = std::move(error);
  return answer;
}

Json resultAnswer(const Json& id, Json result) {
  Json answer = Json::object();
  answer["jsonrpc"] = "2.0";
  answer["id"] = id;
  answer["result"] = std::move(result);
  return answer;
}

// is_number_integer covers unsigned values too. An id such as 1.5 is not valid, and its request is
// refused with a null id.
bool isValidId(const Json& id) { return id.is_string() || id.is_number_integer(); }

// Parses one message; values deeper than `McpServer::maxNesting` are left
// out and reported, so nothing deeper ever reaches the recursive conversions.
std::optional<Json> parsedMessage(std::string_view line, bool& tooDeep) {
  tooDeep = false;
  Json message = Json::parse(
      line.begin(), line.end(),
      [&tooDeep](int depth, Json::parse_event_t, Json&) {
        // Depth 64 is kept and depth 65 left out. The id of a request sits at depth 1, or 2 within
        // a batch, so it survives and the refusal can still carry it.
        if (depth <= McpServer::maxNesting) return true;
        tooDeep = true;
        return false;
      },
      /*allow_exceptions=*/false);
  // With exceptions off, a syntax error shows up as a discarded value.
  if (message.is_discarded()) return std::nullopt;
  return message;
}

// The identifiers of the requests of a message or batch, for answering all of
// them with one error.
std::vector<Json> requestIds(const Json& message) {
  // Only members with both an id and a method count, so notifications and responses get no error.
  std::vector<Json> ids;
  auto add = [&ids](const Json& member) {
    const Json* id = json::member(member, "id");
    if (id != nullptr && json::member(member, "method") != nullptr)
      ids.push_back(id->is_string() || id->is_number_integer() ? *id : Json(nullptr));
  };
  if (message.is_array())
    for (const auto& member : message) add(member);
  else
    add(message);
  return ids;
}

// A tools/call without an id is a notification: it gets no job, and answer returns before the tool
// would run.
bool isToolCall(const Json& message) {
  const Json* method = json::member(message, "method");
  return method != nullptr && *method == "tools/call" && message.contains("id");
}

}  // namespace

const std::vector<std::string_view>& McpServer::protocolVersions() {
  // The order matters: initialize offers the first entry to a client whose version isn't listed.
  static const std::vector<std::string_view> versions{"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};
  return versions;
}

// Recurses once per nesting level without a limit of its own; receive has refused messages deeper
// than maxNesting before their arguments get here.
std::optional<AgentToolValue> McpServer::toolValue(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return AgentToolValue(value.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // A double holds integers exactly only up to 2^53, so 9007199254740993 is read as
      // 9007199254740992.
      return AgentToolValue(value.get<double>());
    case Json::value_t::string:
      return AgentToolValue(value.get<std::string>());
    case Json::value_t::array: {
      AgentToolValue::Array array;
      array.reserve(value.size());
      for (const auto& element : value) {
        auto converted = toolValue(element);
        // One unsupported element fails the whole array; skipping it would shift the positions of
        // those after it.
        if (!converted) return std::nullopt;
        array.push_back(std::move(*converted));
      }
      return AgentToolValue(std::move(array));
    }
    case Json::value_t::object: {
      AgentToolValue::Object object;
      for (const auto& [key, element] : value.items()) {
        auto converted = toolValue(element);
        if (!converted) return std::nullopt;
        object.insert_or_assign(key, std::move(*converted));
      }
      return AgentToolValue(std::move(object));
    }
    default:  // null, binary, discarded
      return std::nullopt;
  }
}

Json McpServer::value(const AgentJSON& schema) {
  switch (schema.type()) {
    case AgentJSON::value_t::array: {
      Json array = Json::array();
      for (const auto& element : schema) array.push_back(value(element));
      return array;
    }
    case AgentJSON::value_t::object: {
      Json object = Json::object();
      for (const auto& [key, element] : schema.items()) object[key] = value(element);
      return object;
    }
    case AgentJSON::value_t::string:
      return schema.get<std::string>();
    case AgentJSON::value_t::boolean:
      return schema.get<bool>();
    // Signed, unsigned and floating numbers are copied by their own type, so an integer in a
    // schema doesn't turn into a double.
    case AgentJSON::value_t::number_integer:
      return schema.get<std::int64_t>();
    case AgentJSON::value_t::number_unsigned:
      return schema.get<std::uint64_t>();
    case AgentJSON::value_t::number_float:
      return schema.get<double>();
    // Whatever has no case above becomes null, where toolValue would report a failure.
    default:
      return nullptr;
  }
}

void McpServer::refuseLongLine() {
  // The line was not parsed, so its id is unknown and the answer carries null. The text states the
  // limit by hand and must change along with maxLineBytes.
  environment_.write(json::dump(errorAnswer(nullptr, invalidRequest, "Invalid Request: the message is longer than 1 MB")));
}

void McpServer::receive(std::string_view line) {
  // An empty line passes too, since all_of holds for an empty range. The '\r' covers blank lines
  // that end in "\r\n".
  if (std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; })) return;
  bool tooDeep = false;
  auto message = parsedMessage(line, tooDeep);
  if (!message) {
    environment_.write(json::dump(errorAnswer(nullptr, parseError, "Parse error")));
    return;
  }
  // Every request of the message gets the same error, so none waits forever.
  auto refuseAll = [&](int code, const std::string& text) {
    Json answers = Json::array();
    for (const Json& id : requestIds(*message)) answers.push_back(errorAnswer(id, code, text));
    // A message without requests gets no answer, not even an empty array.
    if (answers.empty()) return;
    // The shape follows the message: an array for a batch, a single object otherwise.
    environment_.write(json::dump(message->is_array() ? answers : answers.front()));
  };
  // This must come before any dispatch: the message now lacks its deepest values, and a tool would
  // run with incomplete arguments.
  if (tooDeep) {
    refuseAll(invalidRequest, "Invalid Request: the message nests deeper than " + std::to_string(maxNesting) +
                                  " levels");
    return;
  }
  const std::string busy = "Too many calls at once. Try again when earlier calls have been answered.";
  if (message->is_array()) {
    // An empty batch has no member to answer, so it gets one error object instead of an array.
    if (message->empty()) {
      environment_.write(json::dump(errorAnswer(nullptr, invalidRequest, "Invalid Request")));
      return;
    }
    // A batch is answered as one array once every member is done.
    auto batch = std::make_shared<Json>(*message);
    // The job may run after receive has returned, so it owns a copy, while message keeps the ids
    // for refuseAll. It also captures this, so the server must outlive the jobs taken. The members
    // run one after another within the one job, tool calls included.
    const bool taken = environment_.run([this, batch] {
      Json answers = Json::array();
      for (const auto& member : *batch)
        if (auto answered = answer(member)) answers.push_back(std::move(*answered));
      if (!answers.empty()) environment_.write(json::dump(answers));
    });
    if (!taken) refuseAll(serverBusy, busy);
    return;
  }
  if (isToolCall(*message)) {
    // Copied for the same reason as a batch: the job needs its own, and refuseAll still reads
    // message if the job isn't taken.
    auto call = std::make_shared<Json>(*message);
    const bool taken = environment_.run([this, call] {
      if (auto answered = answer(*call)) environment_.write(json::dump(*answered));
    });
    if (!taken) refuseAll(serverBusy, busy);
    return;
  }
  // Answered before receive returns, so an initialize sent on its own has stored the client's name
  // before the next line is handled.
  if (auto answered = answer(*message)) environment_.write(json::dump(*answered));
}

std::optional<Json> McpServer::answer(const Json& message) {
  if (!message.is_object()) return errorAnswer(nullptr, invalidRequest, "Invalid Request");
  const Json* method = json::member(message, "method");
  const Json* id = json::member(message, "id");
  if (method == nullptr) {
    // A response to a request of ours (there are none) or junk.
    if (message.contains("result") || message.contains("error")) return std::nullopt;
    return errorAnswer(id != nullptr && isValidId(*id) ? *id : Json(nullptr), invalidRequest, "Invalid Request");
  }
  const Json* version = json::member(message, "jsonrpc");
  // A missing id is well formed here, since it marks a notification; an id of the wrong type is
  // not.
  const bool wellFormed = version != nullptr && *version == "2.0" && method->is_string() &&
                          (id == nullptr || isValidId(*id));
  if (!wellFormed) {
    // Without an id nobody waits for an answer, so even a malformed notification is dropped
    // silently.
    if (id == nullptr) return std::nullopt;
    return errorAnswer(isValidId(*id) ? *id : Json(nullptr), invalidRequest, "Invalid Request");
  }
  // get_ref throws for a value that isn't a string, which wellFormed has ruled out.
  const std::string& name = method->get_ref<const std::string&>();
  // Static because params below is a reference and needs an object that outlives the expression.
  static const Json noParams = Json::object();
  const Json* paramsMember = json::member(message, "params");
  const Json& params = paramsMember != nullptr ? *paramsMember : noParams;

  // This has to stay ahead of the dispatch, which dereferences id and would otherwise perform a
  // tool call sent as a notification.
  if (id == nullptr) return std::nullopt;  // notifications need nothing from us

  // toolsCall reports bad parameters by throwing RpcError; it is caught here, where the id for the
  // answer is at hand.
  try {
    if (paramsMember != nullptr && !params.is_object() && !params.is_array())
      throw RpcError{invalidParams, "Invalid params: params must be an object"};
    if (name == "initialize") return resultAnswer(*id, initialize(params));
    if (name == "ping") return resultAnswer(*id, Json::object());
    if (name == "tools/list") return resultAnswer(*id, toolsList());
    if (name == "tools/call") return resultAnswer(*id, toolsCall(params));
    throw RpcError{methodNotFound, "Method not found: " + name};
  } catch (const RpcError& error) {
    return errorAnswer(*id, error.code, error.message);
  }
}

Json McpServer::initialize(const Json& params) {
  // The client's name exactly as sent; the application tidies it.
  if (const Json* info = json::member(params, "clientInfo")) {
    std::string clientName;
    if (json::field(*info, "name", clientName)) client_.set(std::move(clientName));
  }
  std::string requested;
  // The result is ignored on purpose of the fallback below: a version that can't be read is
  // treated like an unknown one.
  json::field(params, "protocolVersion", requested);
  const auto& versions = protocolVersions();
  const bool known = std::find(versions.begin(), versions.end(), requested) != versions.end();

  Json tools = Json::object();
  tools["listChanged"] = false;
  Json capabilities = Json::object();
  capabilities["tools"] = std::move(tools);
  Json serverInfo = Json::object();
  serverInfo["name"] = "Pictrove";
  serverInfo["version"] = environment_.version;

  Json result = Json::object();
  // A listed version is echoed and another one gets the newest: "2024-11-05" comes back as it is,
  // while "2020-01-01" is answered with "2025-11-25".
  result["protocolVersion"] = known ? requested : std::string(versions.front());
  result["capabilities"] = std::move(capabilities);
  result["serverInfo"] = std::move(serverInfo);
  result["instructions"] = std::string(AgentToolCatalog::instructions);
  return result;
}

Json McpServer::toolsList() const {
  Json tools = Json::array();
  for (const AgentTool& tool : AgentToolCatalog::tools()) {
    if (!AgentToolCatalog::serves(tool, environment_.waylandDesktop)) continue;
    Json annotations = Json::object();
    annotations["title"] = tool.title;
    annotations["readOnlyHint"] = tool.readOnly;
    annotations["destructiveHint"] = false;
    // Read-only tools are also declared idempotent, as repeating them changes nothing; the others
    // make no such claim.
    annotations["idempotentHint"] = tool.readOnly;
    annotations["openWorldHint"] = false;
    Json description = Json::object();
    description["name"] = tool.name;
    description["title"] = tool.title;
    description["description"] = tool.description;
    description["inputSchema"] = value(tool.inputSchema());
    description["annotations"] = std::move(annotations);
    tools.push_back(std::move(description));
  }
  Json result = Json::object();
  result["tools"] = std::move(tools);
  return result;
}

// Failures take two paths: malformed parameters throw and become a JSON-RPC error, while a tool
// that ran and failed gives an ordinary result marked with isError.
Json McpServer::toolsCall(const Json& params) {
  std::string name;
  if (!json::field(params, "name", name)) throw RpcError{invalidParams, "Invalid params: name must be a string"};
  AgentToolValue::Object arguments;
  // A null "arguments" counts as absent, and the tool is called with an empty object.
  if (const Json* given = json::member(params, "arguments"); given != nullptr && !given->is_null()) {
    if (!given->is_object()) throw RpcError{invalidParams, "Invalid params: arguments must be an object"};
    for (const auto& [key, element] : given->items()) {
      auto converted = toolValue(element);
      if (!converted) throw RpcError{invalidParams, "Invalid params: " + key + " has an unsupported type"};
      arguments.insert_or_assign(key, std::move(*converted));
    }
  }

  // The sender lives for this call only and holds a reference to client_, so the name is read,
  // under its lock, when the request is sent.
  AppSender sender(client_, environment_.home, environment_.link);
  const AgentWireResponse response = AgentToolCatalog::call(name, arguments, sender, environment_.home);

  Json text = Json::object();
  text["type"] = "text";
  text["text"] = response.output;
  Json result = Json::object();
  result["content"] = Json::array({std::move(text)});
  result["isError"] = !response.ok;
  return result;
}

}  // namespace pictrove
