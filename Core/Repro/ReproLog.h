#pragma once
// The repro sidecar: what the person clicked and pressed while a recording
// ran, written as JSON beside the recording.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Base/Date.h"
#include "Core/Base/Json.h"
#include "Core/Repro/ReproApp.h"
#include "Core/Repro/ReproEvent.h"

namespace pictrove {

struct ReproLog {
  static constexpr int currentVersion = 1;
  static constexpr std::size_t maximumEvents = 2000;

  int version = currentVersion;
  Date startedAt;
  std::string macOS;
  std::string recorder;
  double width = 0;
  double height = 0;
  bool accessibility = false;
  std::vector<ReproApp> apps;
  std::vector<ReproEvent> events;

  // Appends the event and, when new, its application; false (and nothing
  // changes) once the log holds maximumEvents.
  bool add(const ReproEvent& event, const std::optional<ReproApp>& app = std::nullopt);

  // "Version 26.1 (Build 25B78)" → "26.1 (25B78)".
  static std::string macOSVersion(std::string_view text);
  // "2.3 (145)", or one of the two, or nullopt when both are blank.
  static std::optional<std::string> appVersion(const std::optional<std::string>& shortVersion,
                                               const std::optional<std::string>& build);
  // "Name.mp4" → "Name.repro.json" in the same folder.
  static std::filesystem::path sidecarURL(const std::filesystem::path& recording);

  // The sidecar's text: pretty-printed, keys sorted, dates in UTC with whole seconds.
  std::string encoded() const;
  // nullopt when the bytes are not a whole, well-typed log: there is no
  // partial reading.
  static std::optional<ReproLog> decode(std::string_view bytes);

  friend bool operator==(const ReproLog&, const ReproLog&) = default;

  Json toJson() const;
  static std::optional<ReproLog> fromJson(const Json& v);
};

}  // namespace pictrove
