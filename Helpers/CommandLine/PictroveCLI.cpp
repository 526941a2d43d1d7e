/*
 * Answers one command line: the words are parsed here, usage mistakes and help are settled on the
 * spot, and the rest is sent to the application. The resulting response goes to finish, which
 * prints it and ends the process.
 */
#include "Helpers/CommandLine/PictroveCLI.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>

#include "AgentShared/AgentLink.h"
#include "Core/Agents/AgentClientName.h"
#include "Core/Agents/AgentCommandLine.h"
#include "Core/Agents/HelpWrap.h"

namespace pictrove::PictroveCLI {

AgentWireResponse run(const std::vector<std::string>& words, const std::string& workingDirectory,
                      const std::string& home, std::size_t width) {
  // A plain search of the words, so --json given as an option's value counts too.
  const bool json = std::find(words.begin(), words.end(), "--json") != words.end();
  AgentInvocation invocation;
  try {
    invocation = AgentCommandLine::parse(words, workingDirectory, home);
  } catch (const AgentUsageError& error) {
    return AgentWireResponse::failure(AgentExitCode::usage, error.message(), json);
  }
  if (const auto* help = invocation.help()) return {true, AgentExitCode::ok, HelpWrap::wrapped(help->text, width)};
  // The application parses the same words again, against the same directory.
  return AgentLink::send(words, AgentChannel::commandLine, std::string(AgentClientName::commandLine),
                         workingDirectory, json);
}

std::size_t outputWidth() {
  winsize size{};
  // A terminal can report 0 columns when its size was not set; that falls back to the default
  // width as well.
  if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return HelpWrap::defaultWidth;
}

void finish(const AgentWireResponse& response) {
  const std::string text = response.output + "\n";
  const int fd = response.ok ? STDOUT_FILENO : STDERR_FILENO;
  const char* data = text.data();
  std::size_t left = text.size();
  // A write may take only part of the text, so the loop goes on from the first unwritten byte.
  // Other errors than an interruption end it, and the exit code stays that of the response.
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // _Exit runs no destructors or exit handlers and flushes no stdio buffers; the text went
  // straight to the descriptor.
  std::_Exit(AgentExitCodes::rawValue(response.code));
}

}  // namespace pictrove::PictroveCLI
