#pragma once
// The places of the agent link and the request digest, the same for the
// application and both helpers. The container is a private per-user folder:
// $XDG_RUNTIME_DIR/K4TQ9ZV7MX.dev.lumvik.pictrove.agent, else
// $XDG_STATE_HOME/pictrove (~/.local/state/pictrove).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Environment.h"

namespace pictrove::AgentEndpoint {

using pictrove::Environment;
using pictrove::processEnvironment;

inline constexpr std::string_view groupName = "K4TQ9ZV7MX.dev.lumvik.pictrove.agent";
inline constexpr std::string_view controlFolderName = "AgentControl";
inline constexpr std::string_view socketName = "attest";
inline constexpr std::string_view connectionFileName = "connection.json";
// A socket address holds at most this many path bytes, the zero included.
inline constexpr std::size_t socketPathLimit = 104;
// The bytes the application sends on an announcement's connection: the
// acknowledgement, then word that the request's answer is in place.
inline constexpr char acknowledgement = 1;
inline constexpr char answerIsIn = 2;

// The container, or nothing when no base folder can be determined. It need
// not exist yet.
std::optional<std::filesystem::path> container(const Environment& environment = processEnvironment());
// The control folder inside the container.
std::optional<std::filesystem::path> directory(const Environment& environment = processEnvironment());
// The attestation socket beside the control folder; nothing when its path
// has 104 bytes or more.
std::optional<std::filesystem::path> socketPath(const Environment& environment = processEnvironment());

// SHA-256 of the bytes as 64 lower-case hexadecimal characters.
std::string digest(std::string_view bytes);

// A new link token: two random UUIDs in upper-case text, 72 characters.
std::string newToken();

}  // namespace pictrove::AgentEndpoint
