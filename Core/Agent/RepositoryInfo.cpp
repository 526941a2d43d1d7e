/*
 * Writes a repository's path, name, branch and commit to a JSON object and reads them back under
 * the same keys.
 */
#include "Core/Agent/RepositoryInfo.h"

#include "Core/StrictJson.h"

namespace pictrove {

Json RepositoryInfo::toJson() const {
  Json j = Json::object();
  json::put(j, "path", path);
  json::put(j, "name", name);
  json::put(j, "branch", branch);
  json::put(j, "commit", commit);
  return j;
}

// A refusal from any reader, the optional ones included, discards the whole value.
std::optional<RepositoryInfo> RepositoryInfo::fromJson(const Json& v) {
  RepositoryInfo r;
  if (!v.is_object() || !StrictJson::required(v, "path", r.path) || !StrictJson::required(v, "name", r.name) ||
      !StrictJson::optional(v, "branch", r.branch) || !StrictJson::optional(v, "commit", r.commit))
    return std::nullopt;
  return r;
}

}  // namespace pictrove
