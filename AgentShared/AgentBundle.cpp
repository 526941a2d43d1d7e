/*
 * Finds the bundle folder that a program file or a running process belongs to. A program's path is
 * made canonical, the folder one or two levels up is taken, and it counts only when its Info.json
 * carries the expected identifier. Process ids are first turned into program paths and then take
 * the same route. No state is kept between calls, and a step that fails gives an empty result.
 */
#include "AgentShared/AgentBundle.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "AgentShared/AgentEndpoint.h"
#include "AgentShared/ProcessInfo.h"
#include "Core/Base/Json.h"

namespace pictrove::AgentBundle {

namespace {

// The file must exist: canonical fails on a missing path, and the error code turns that into
// nothing where the other overload would throw.
std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) {
  std::error_code error;
  auto real = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return real;
}

}  // namespace

std::optional<Json> information(const std::filesystem::path& folder) {
  // Read as it is, at most 64 KB: a helper reads it a few times for every
  // request, and a stream with a buffer of the largest size cost more than
  // the rest of the look.
  constexpr std::size_t limit = std::size_t(1) << 16;
  int fd = ::open((folder / "Info.json").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char chunk[4096];
  while (text.size() < limit) {
    ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  auto info = json::parse(text);
  if (!info || !info->is_object()) return std::nullopt;
  return info;
}

bool isBundle(const std::filesystem::path& folder) {
  auto info = information(folder);
  std::string found;
  return info && json::field(*info, "CFBundleIdentifier", found) && found == identifier;
}

std::optional<std::filesystem::path> ofHelper(const std::filesystem::path& executable) {
  auto real = resolved(executable);
  if (!real) return std::nullopt;
  // For example, /opt/p/Helpers/tool gives /opt/p.
  auto bundle = real->parent_path().parent_path();
  if (!isBundle(bundle)) return std::nullopt;
  return bundle;
}

std::optional<std::filesystem::path> ofApplication(const std::filesystem::path& executable) {
  auto real = resolved(executable);
  // The name is compared after links are followed, so a link with another name still leads to the
  // application.
  if (!real || real->filename() != applicationName) return std::nullopt;
  auto bundle = real->parent_path();
  if (!isBundle(bundle)) return std::nullopt;
  return bundle;
}

std::optional<std::filesystem::path> ofRunningApplication(pid_t pid) {
  if (!ProcessInfo::isRunning(pid)) return std::nullopt;
  auto program = ProcessInfo::executable(pid);
  if (!program) return std::nullopt;
  return ofApplication(*program);
}

std::vector<std::filesystem::path> runningApplications(const std::optional<std::filesystem::path>& container) {
  std::vector<std::filesystem::path> bundles;
  for (pid_t pid : ProcessInfo::all()) {
    auto bundle = ofRunningApplication(pid);
    if (!bundle) continue;
    if (auto entries = ProcessInfo::environment(pid)) {
      auto theirs = AgentEndpoint::container(environmentOf(std::move(*entries)));
      // Two empty containers compare equal, so a copy with no base folder matches a caller that
      // has none.
      if (theirs != container) continue;
    }
    // Two processes running from one bundle add it twice.
    bundles.push_back(*bundle);
  }
  return bundles;
}

}  // namespace pictrove::AgentBundle
