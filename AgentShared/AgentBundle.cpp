#include "AgentShared/AgentBundle.h"

#include <fstream>
#include <iterator>

#include "AgentShared/AgentEndpoint.h"
#include "AgentShared/ProcessInfo.h"
#include "Core/Base/Json.h"

namespace pictrove::AgentBundle {

namespace {

std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) {
  std::error_code error;
  auto real = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return real;
}

}  // namespace

bool isBundle(const std::filesystem::path& folder) {
  std::ifstream in(folder / "Info.json", std::ios::binary);
  if (!in) return false;
  std::string text;
  text.resize(1 << 16);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  auto info = json::parse(text);
  if (!info || !info->is_object()) return false;
  auto found = info->find("CFBundleIdentifier");
  return found != info->end() && found->is_string() && found->get<std::string>() == identifier;
}

std::optional<std::filesystem::path> ofHelper(const std::filesystem::path& executable) {
  auto real = resolved(executable);
  if (!real) return std::nullopt;
  auto bundle = real->parent_path().parent_path();
  if (!isBundle(bundle)) return std::nullopt;
  return bundle;
}

std::optional<std::filesystem::path> ofApplication(const std::filesystem::path& executable) {
  auto real = resolved(executable);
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
      auto theirs = AgentEndpoint::container([&](const char* name) -> std::optional<std::string> {
        const std::string prefix = std::string(name) + "=";
        for (const auto& entry : *entries)
          if (entry.starts_with(prefix) && entry.size() > prefix.size()) return entry.substr(prefix.size());
        return std::nullopt;
      });
      if (theirs != container) continue;
    }
    bundles.push_back(*bundle);
  }
  return bundles;
}

}  // namespace pictrove::AgentBundle
