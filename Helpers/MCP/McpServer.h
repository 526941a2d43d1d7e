#pragma once
// The MCP server's protocol: JSON-RPC 2.0 messages, one per line, answering
// initialize, ping, tools/list and tools/call. Tool calls may take minutes
// (the person approves them), so each one runs as a job of its own and the
// server keeps reading meanwhile.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Agents/AgentToolValue.h"
#include "Core/Base/Json.h"
#include "Helpers/MCP/AppSender.h"
#include "Helpers/MCP/ClientName.h"

namespace pictrove {

class McpServer {
 public:
  struct Environment {
    std::string version = "1.0";  // the bundle's short version
    std::string home;             // working directory of every request
    AppSender::Link link;
    // Runs a job, now or on another thread; false when it can't take it.
    std::function<bool(std::function<void()>)> run;
    // Writes one message line; called from jobs too, so it must be safe
    // across threads.
    std::function<void(const std::string&)> write;
    // The desktop the application runs on; its tools list leaves out what it can't serve.
    bool waylandDesktop = false;
  };

  // JSON-RPC error codes.
  static constexpr int parseError = -32700;
  static constexpr int invalidRequest = -32600;
  static constexpr int methodNotFound = -32601;
  static constexpr int invalidParams = -32602;
  static constexpr int serverBusy = -32000;

  // Longer messages are refused unread; deeper ones are refused, since no
  // tool takes arguments nested more than a few levels.
  static constexpr std::size_t maxLineBytes = 1 << 20;
  static constexpr int maxNesting = 64;

  explicit McpServer(Environment environment) : environment_(std::move(environment)) {}

  // One line of input. Blank lines are skipped.
  void receive(std::string_view line);
  // Answers a line that was longer than `maxLineBytes`, in place of reading it.
  void refuseLongLine();

  // The answer to one message, or nothing for notifications and responses.
  // Tool calls are performed here, synchronously.
  std::optional<Json> answer(const Json& message);

  const ClientName& client() const { return client_; }

  // Protocol versions this server speaks, newest first.
  static const std::vector<std::string_view>& protocolVersions();

  // A library JSON value as a tool argument; nothing for null, or an array or
  // object holding one. Integers become numbers.
  static std::optional<AgentToolValue> toolValue(const Json& value);
  // A schema as a protocol value, integers kept apart from other numbers.
  static Json value(const AgentJSON& schema);

 private:
  Json initialize(const Json& params);
  Json toolsList() const;
  Json toolsCall(const Json& params);

  Environment environment_;
  ClientName client_;
};

}  // namespace pictrove
