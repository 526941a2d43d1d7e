/*
 * Turns a capture summary into a JSON object and back, and wraps both directions in compact text.
 * Writing and reading spell the member names separately, so renaming one in toJson needs the same
 * change in fromJson. Reading is all or nothing: a capture comes back complete or not at all.
 */
#include "Core/Sync/SyncedCapture.h"

#include "Core/Base/StoredJsonText.h"
#include "Core/Base/StrictJson.h"
#include "Core/Sync/SyncDates.h"

namespace pictrove {

Json SyncedCapture::toJson() const {
  Json out = Json::object();
  json::put(out, "id", id);
  json::put(out, "kind", kind);
  out["date"] = SyncDates::toJson(date);
  json::put(out, "name", name);
  json::put(out, "fileName", fileName);
  json::put(out, "pixelWidth", pixelWidth);
  json::put(out, "pixelHeight", pixelHeight);
  json::put(out, "bytes", bytes);
  json::put(out, "device", device);
  json::put(out, "deviceName", deviceName);
  json::put(out, "hasFile", hasFile);
  return out;
}

std::optional<SyncedCapture> SyncedCapture::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  SyncedCapture capture;
  const Json* date = json::member(v, "date");
  auto parsedDate = date ? SyncDates::fromJson(*date) : std::nullopt;
  // The chain stops at the first member that fails, leaving the local capture partly filled; it is
  // dropped, so no caller sees it. Only "bytes" goes through the optional reader.
  if (!parsedDate || !json::field(v, "id", capture.id) || !json::field(v, "kind", capture.kind) ||
      !json::field(v, "name", capture.name) || !json::field(v, "fileName", capture.fileName) ||
      !json::field(v, "pixelWidth", capture.pixelWidth) || !json::field(v, "pixelHeight", capture.pixelHeight) ||
      !strictJson::optionalMember(v, "bytes", capture.bytes) || !json::field(v, "device", capture.device) ||
      !json::field(v, "deviceName", capture.deviceName) || !json::field(v, "hasFile", capture.hasFile))
    return std::nullopt;
  // The check above has ruled out an empty parsedDate, which makes this dereference valid.
  capture.date = *parsedDate;
  return capture;
}

std::string SyncedCapture::text() const { return StoredJsonText::compact(toJson()); }

std::optional<SyncedCapture> SyncedCapture::read(std::string_view text) { return StoredJsonText::read<SyncedCapture>(text); }

}  // namespace pictrove
