#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "Core/Settings/CaptureKind.h"
#include "Core/Base/Date.h"
#include "Core/Base/Json.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

// The published summary of one capture of one device's history.
struct SyncedCapture {
  Uuid id;
  CaptureKind kind = CaptureKind::screenshot;
  Date date;
  std::string name;      // the given name, or the file name without extension
  std::string fileName;  // with its extension
  std::int64_t pixelWidth = 0;
  std::int64_t pixelHeight = 0;
  std::optional<std::int64_t> bytes;
  std::string device;
  std::string deviceName;
  bool hasFile = false;

  friend bool operator==(const SyncedCapture&, const SyncedCapture&) = default;

  // Dates as seconds since 2001; an unknown size is left out.
  Json toJson() const;
  // Nullopt when a required member is missing or has the wrong type, the
  // kind is unknown or the id is no UUID; "bytes" may be absent or null.
  static std::optional<SyncedCapture> fromJson(const Json& v);

  // Compact text, "/" written as "\/"; and its reading.
  std::string text() const;
  static std::optional<SyncedCapture> read(std::string_view text);
};

}  // namespace pictrove
