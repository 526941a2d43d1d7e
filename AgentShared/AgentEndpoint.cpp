#include "AgentShared/AgentEndpoint.h"

#include <nettle/sha2.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "Core/Base/Uuid.h"

namespace pictrove::AgentEndpoint {

std::optional<std::filesystem::path> container(const Environment& environment) {
  // Relative values are ignored, as the base-directory rules ask.
  auto absolute = [&](const char* name) -> std::optional<std::filesystem::path> {
    auto value = environment(name);
    if (!value || value->front() != '/') return std::nullopt;
    return std::filesystem::path(*value);
  };
  if (auto runtime = absolute("XDG_RUNTIME_DIR")) return *runtime / std::string(groupName);
  if (auto state = absolute("XDG_STATE_HOME")) return *state / "pictrove";
  if (auto home = absolute("HOME")) return *home / ".local" / "state" / "pictrove";
  return std::nullopt;
}

std::optional<std::filesystem::path> directory(const Environment& environment) {
  auto base = container(environment);
  if (!base) return std::nullopt;
  return *base / std::string(controlFolderName);
}

std::optional<std::filesystem::path> socketPath(const Environment& environment) {
  auto base = container(environment);
  if (!base) return std::nullopt;
  auto path = *base / std::string(socketName);
  if (path.native().size() >= socketPathLimit) return std::nullopt;
  return path;
}

// A plain hash, with nothing to set up: the helpers start for every request,
// and a crypto library's own start would cost more than the whole exchange.
std::string digest(std::string_view bytes) {
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> sum{};
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  sha256_digest(&context, sum.size(), sum.data());
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(sum.size() * 2);
  for (std::size_t i = 0; i < sum.size(); ++i) {
    text += hex[sum[i] >> 4];
    text += hex[sum[i] & 0x0F];
  }
  return text;
}

namespace {
// The kernel's generator, which waits only until it is first seeded at boot.
bool randomBytes(std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::getrandom(data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

Uuid randomUuid() {
  std::array<std::uint8_t, 16> bytes{};
  if (!randomBytes(bytes.data(), bytes.size())) return Uuid::random();
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return Uuid(bytes);
}
}  // namespace

std::string newToken() { return randomUuid().string() + randomUuid().string(); }

}  // namespace pictrove::AgentEndpoint
