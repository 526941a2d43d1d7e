#include "Helpers/MCP/PictroveMCP.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include "AgentShared/AgentBundle.h"
#include "AgentShared/AgentLink.h"
#include "Core/Base/Json.h"
#include "Core/Base/WaylandSession.h"
#include "Helpers/MCP/CallPool.h"
#include "Helpers/MCP/McpServer.h"

namespace pictrove::PictroveMCP {

namespace {

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::optional<std::filesystem::path> enclosingApp(const std::filesystem::path& executable) {
  return AgentBundle::ofHelper(executable);
}

std::string bundleVersion(const std::filesystem::path& bundle) {
  std::string version = "1.0";
  if (auto info = AgentBundle::information(bundle)) json::field(*info, "CFBundleShortVersionString", version);
  return version;
}

int main(int argc, char**) {
  // Nothing is read from standard input before this check.
  std::optional<std::filesystem::path> bundle;
  if (argc > 0) bundle = enclosingApp("/proc/self/exe");
  if (!bundle) {
    writeAll(STDERR_FILENO, "Use the MCP server inside the Pictrove bundle.\n");
    return 1;
  }

  // A client that closes its end of standard output must not kill us.
  std::signal(SIGPIPE, SIG_IGN);

  // Answers come from the reading thread and from tool-call threads; one
  // line at a time. The application performs one request at a time, so a
  // few threads are plenty; calls beyond them wait their turn.
  static std::mutex output;
  static CallPool calls(8, 256);
  McpServer server({
      .version = bundleVersion(*bundle),
      .home = homeFolder(),
      .link = AgentLink::send,
      .run = [](std::function<void()> job) { return calls.submit(std::move(job)); },
      .write =
          [](const std::string& line) {
            std::lock_guard lock(output);
            writeAll(STDOUT_FILENO, line + "\n");
          },
      .waylandDesktop = WaylandSession::in(processEnvironment()),
  });

  std::string pending;
  bool skipping = false;  // in the rest of a line that was too long
  auto take = [&](std::string_view line) {
    if (skipping) {
      skipping = false;
    } else if (line.size() > McpServer::maxLineBytes) {
      server.refuseLongLine();
    } else {
      server.receive(line);
    }
  };
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
      take(std::string_view(pending).substr(start, end - start));
    pending.erase(0, start);
    if (pending.size() > McpServer::maxLineBytes) {
      if (!skipping) server.refuseLongLine();
      skipping = true;
      pending.clear();
    }
  }
  if (!pending.empty()) take(pending);

  // The input has ended: calls already sent still get their answers, since a
  // client may close its input and go on reading.
  calls.waitUntilIdle();
  return 0;
}

}  // namespace pictrove::PictroveMCP
