/*
 * Converts an application's name, bundle ID and version to a JSON object and back, giving up the
 * whole value when one member fails to read.
 */
#include "Core/Repro/ReproApp.h"

#include "Core/Base/StrictJson.h"

namespace pictrove {

Json ReproApp::toJson() const {
  Json j = Json::object();
  json::put(j, "name", name);
  json::put(j, "bundleID", bundleID);
  json::put(j, "version", version);
  return j;
}

std::optional<ReproApp> ReproApp::fromJson(const Json& v) {
  ReproApp app;
  if (!v.is_object() || !strictJson::required(v, "name", app.name) || !strictJson::optionalMember(v, "bundleID", app.bundleID) ||
      !strictJson::optionalMember(v, "version", app.version))
    return std::nullopt;
  return app;
}

}  // namespace pictrove
