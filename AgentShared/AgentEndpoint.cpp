#include "AgentShared/AgentEndpoint.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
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

std::string digest(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> sum{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), sum.data(), &length, EVP_sha256(), nullptr) != 1) return {};
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    text += hex[sum[i] >> 4];
    text += hex[sum[i] & 0x0F];
  }
  return text;
}

namespace {
Uuid randomUuid() {
  std::array<std::uint8_t, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return Uuid::random();
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return Uuid(bytes);
}
}  // namespace

std::string newToken() { return randomUuid().string() + randomUuid().string(); }

}  // namespace pictrove::AgentEndpoint
