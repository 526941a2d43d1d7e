#pragma once
// The bundle folder the application and its helpers come in: Info.json with
// the identifier "dev.lumvik.pictrove" at its root, the application beside
// it and the helpers in Helpers/.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "Core/Base/Json.h"

namespace pictrove::AgentBundle {

inline constexpr std::string_view identifier = "dev.lumvik.pictrove";
inline constexpr std::string_view applicationName = "Pictrove";

// The folder's Info.json (the first 64 KB), when it holds a JSON object.
std::optional<Json> information(const std::filesystem::path& folder);
// Whether the folder holds an Info.json naming our identifier.
bool isBundle(const std::filesystem::path& folder);
// The bundle two levels above a helper's program, links resolved.
std::optional<std::filesystem::path> ofHelper(const std::filesystem::path& executable);
// The bundle one level above the application's program, links resolved.
std::optional<std::filesystem::path> ofApplication(const std::filesystem::path& executable);

// The bundle of the application running as `pid`, if it is one.
std::optional<std::filesystem::path> ofRunningApplication(pid_t pid);
// The bundles of every running copy of the application this user may see
// whose agent container is `container`: a copy started for another session
// (another runtime folder) can't be reached from here. A copy whose
// environment can't be read counts.
std::vector<std::filesystem::path> runningApplications(const std::optional<std::filesystem::path>& container);

}  // namespace pictrove::AgentBundle
