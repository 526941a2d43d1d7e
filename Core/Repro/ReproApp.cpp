#include "Core/Repro/ReproApp.h"

#include "Core/Repro/ReproJson.h"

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
  if (!v.is_object() || !ReproJson::required(v, "name", app.name) || !ReproJson::optional(v, "bundleID", app.bundleID) ||
      !ReproJson::optional(v, "version", app.version))
    return std::nullopt;
  return app;
}

}  // namespace pictrove
