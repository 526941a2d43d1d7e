#pragma once
// The file a calling process runs, as the system knows it: the device and
// inode of its executable, and who owns it. Unlike its name or command line,
// a process can't change these without starting another program.
#include <cstdint>
#include <optional>

#include "Core/Base/Json.h"

namespace pictrove {

struct AgentProgramFile {
  std::int64_t device = 0;
  std::int64_t inode = 0;
  std::int64_t owner = 0;  // the file's user id

  friend bool operator==(const AgentProgramFile&, const AgentProgramFile&) = default;

  Json toJson() const;
  // All three are required.
  static std::optional<AgentProgramFile> fromJson(const Json& v);
};

}  // namespace pictrove
