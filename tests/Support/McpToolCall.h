#pragma once
// A tool call as an agent makes it through the bundle's MCP server: the
// server started, initialised and asked, then the call's result once it
// answered.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QProcess>
#include <QProcessEnvironment>

#include "Core/Base/Json.h"
#include "tests/Support/LaunchedApp.h"

namespace pictrove::apptest {

inline std::unique_ptr<QProcess> startToolCall(const QProcessEnvironment& environment, const std::string& name,
                                               const Json& arguments) {
  auto server = std::make_unique<QProcess>();
  server->setProcessEnvironment(environment);
  server->start(QString::fromStdString((std::filesystem::path(PICTROVE_BUNDLE) / "Helpers" / "pictrove-mcp").string()),
                {});
  EXPECT_TRUE(server->waitForStarted());
  Json call = {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/call"},
               {"params", {{"name", name}, {"arguments", arguments}}}};
  server->write(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
                R"("capabilities":{},"clientInfo":{"name":"test-agent","version":"1"}}})"
                "\n"
                R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                "\n");
  server->write(QByteArray::fromStdString(call.dump() + "\n"));
  // Nothing turns the event loop here to write it later.
  while (server->bytesToWrite() > 0 && server->waitForBytesWritten(5000)) {
  }
  return server;
}

// The call's result, once the server has answered it; null when it didn't.
inline Json toolResult(QProcess& server) {
  Json result;
  QByteArray pending;
  waitFor([&] {
    server.waitForReadyRead(200);
    pending += server.readAllStandardOutput();
    for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
      auto message = json::parse(pending.left(end).toStdString());
      if (message && (*message)["id"] == 2) result = (*message)["result"];
    }
    return !result.is_null();
  }, std::chrono::milliseconds(60000));
  server.closeWriteChannel();
  if (!server.waitForFinished(5000)) server.kill();
  return result;
}

}  // namespace pictrove::apptest
