/*
 * Writes a capture's context to JSON and reads it back strictly: a single member that fails to
 * read rejects the whole context.
 */
#include "Core/SendToAgent/CaptureContext.h"

#include "Core/Base/StrictJson.h"

namespace pictrove {

Json CaptureContext::toJson() const {
  Json j = Json::object();
  json::put(j, "appName", appName);
  json::put(j, "bundleIdentifier", bundleIdentifier);
  json::put(j, "windowTitle", windowTitle);
  j["date"] = Iso8601::toJson(date, true);
  return j;
}

std::optional<CaptureContext> CaptureContext::fromJson(const Json& v) {
  CaptureContext c;
  const Json* date = json::member(v, "date");
  // A missing date and an unreadable one both leave parsed empty, so the one test below covers
  // them.
  auto parsed = date ? Iso8601::fromJson(*date) : std::nullopt;
  if (!parsed || !strictJson::optionalMember(v, "appName", c.appName) ||
      !strictJson::optionalMember(v, "bundleIdentifier", c.bundleIdentifier) ||
      !strictJson::optionalMember(v, "windowTitle", c.windowTitle))
    return std::nullopt;
  c.date = *parsed;
  return c;
}

}  // namespace pictrove
