/*
 * Writes a repository's path, name, branch and commit as a JSON object and reads them back by the
 * same keys, giving nothing when one of the reads fails.
 */
#include "Core/SendToAgent/RepositoryInfo.h"

#include "Core/Base/StrictJson.h"

namespace pictrove {

Json RepositoryInfo::toJson() const {
  Json j = Json::object();
  json::put(j, "path", path);
  json::put(j, "name", name);
  json::put(j, "branch", branch);
  json::put(j, "commit", commit);
  return j;
}

std::optional<RepositoryInfo> RepositoryInfo::fromJson(const Json& v) {
  RepositoryInfo r;
  // The object test comes first, so no member is looked up in another kind of value.
  if (!v.is_object() || !strictJson::required(v, "path", r.path) || !strictJson::required(v, "name", r.name) ||
      !strictJson::optionalMember(v, "branch", r.branch) || !strictJson::optionalMember(v, "commit", r.commit))
    return std::nullopt;
  return r;
}

}  // namespace pictrove
