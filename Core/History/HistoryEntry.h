#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Core/Settings/CaptureKind.h"
#include "Core/Base/Date.h"
#include "Core/Base/Json.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

// Whether a file exists at a path; rules take it from their caller.
using FileExistsTest = std::function<bool(const std::string& path)>;

// One remembered capture. Its JSON object is the entry of "History.json":
// dates as ISO 8601 text in UTC with whole seconds.
struct HistoryEntry {
  Uuid id;
  std::string path;
  CaptureKind kind = CaptureKind::screenshot;
  Date date;
  std::int64_t pixelWidth = 0;
  std::int64_t pixelHeight = 0;
  std::optional<std::int64_t> bytes = std::nullopt;
  // The history folder's own copy; equals `path` when the capture lies there.
  std::optional<std::string> copyPath = std::nullopt;
  // The given (smart) name; when present, even empty, it stands in for the file name.
  std::optional<std::string> name = std::nullopt;

  std::filesystem::path url() const { return path; }
  std::string fileName() const;
  std::string displayName() const;

  // `path` when it exists, else `copyPath` when that exists; `path` is asked first.
  std::optional<std::filesystem::path> existingURL(const FileExistsTest& fileExists) const;

  friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;

  Json toJson() const;
  // Strict: nullopt when a required member is missing or any member has the
  // wrong type, an unknown kind, a date that is no ISO 8601 date-time or an
  // id that is no UUID. Optional members may be absent or null.
  static std::optional<HistoryEntry> fromJson(const Json& v);
};

}  // namespace pictrove
