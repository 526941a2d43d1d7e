/*
 * Writes a program file's device, inode and owner to JSON and reads them back; one unreadable
 * member rejects the whole, so a default zero can't stand in for it.
 */
#include "Core/Agents/AgentProgramFile.h"

namespace pictrove {

Json AgentProgramFile::toJson() const {
  Json object = Json::object();
  json::put(object, "device", device);
  json::put(object, "inode", inode);
  json::put(object, "owner", owner);
  return object;
}

std::optional<AgentProgramFile> AgentProgramFile::fromJson(const Json& v) {
  AgentProgramFile file;
  if (!json::field(v, "device", file.device) || !json::field(v, "inode", file.inode) ||
      !json::field(v, "owner", file.owner))
    return std::nullopt;
  return file;
}

}  // namespace pictrove
