/*
 * Builds one line of text per request and appends it to a file when the request ends. begin starts
 * the line, mark adds a stage to it, and finish writes and clears it; without a file all three
 * return at once.
 */
#include "App/Agents/AgentStageTimes.h"

#include <fcntl.h>
#include <unistd.h>

namespace pictrove {

namespace {

std::string microseconds(AgentStageTimes::Clock::time_point at) {
  return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count());
}

// One word, so the line splits at spaces.
std::string word(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == ' ' || c == '=' || c == '\n') c = '-';
  return out;
}

}  // namespace

AgentStageTimes AgentStageTimes::fromEnvironment(const Environment& environment) {
  if (!environment) return AgentStageTimes();
  auto value = environment(variable);
  // A relative path counts as unset, since the file it names would change with the working
  // directory.
  if (!value || !value->starts_with('/')) return AgentStageTimes();
  return AgentStageTimes(std::filesystem::path(*value));
}

void AgentStageTimes::begin(std::string_view action, Clock::time_point at) {
  if (!file_) return;
  line_ = word(action) + " received=" + microseconds(at);
}

void AgentStageTimes::mark(std::string_view stage, Clock::time_point at) {
  // An empty line_ means no request has begun, so a stray mark adds nothing.
  if (!file_ || line_.empty()) return;
  line_ += " " + word(stage) + "=" + microseconds(at);
}

void AgentStageTimes::finish() {
  if (!file_ || line_.empty()) return;
  line_ += '\n';
  // One appending write: a line is never split by another writer.
  int fd = ::open(file_->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    [[maybe_unused]] auto n = ::write(fd, line_.data(), line_.size());
    ::close(fd);
  }
  // Cleared even if the file couldn't be opened, so a second finish writes nothing.
  line_.clear();
}

}  // namespace pictrove
