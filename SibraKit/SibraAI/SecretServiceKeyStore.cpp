/*
 * Keeps the providers' keys in the system's secret store through libsecret. Each key is filed
 * under a common service name and the provider's id, and the methods must build that pair alike to
 * find the same entry.
 */
#include "SibraKit/SibraAI/SecretServiceKeyStore.h"

#include "Core/Base/Unicode.h"
#include "Platform/Linux/Secrets/LibsecretStore.h"

namespace sibra {

SecretServiceKeyStore::SecretServiceKeyStore()
    : secrets_(std::make_shared<pictrove::LibsecretStore>(pictrove::LibsecretStore::aiKeys)) {}

std::optional<std::string> SecretServiceKeyStore::key(CloudProvider provider) {
  auto key = secrets_->password(service, std::string(id(provider)));
  // Text that isn't valid UTF-8 can't serve as a key, so it is treated as none.
  if (key && !pictrove::Unicode::isValidUtf8(*key)) return std::nullopt;
  return key;
}

std::optional<AIKeyStorage> SecretServiceKeyStore::storage(CloudProvider provider) {
  if (!secrets_->holds(service, std::string(id(provider)))) return std::nullopt;
  return AIKeyStorage::shared;
}

// The sync wish is ignored, and a saved key is reported as `shared`. The store's `save` gives back
// something true on failure, not on success.
AIKeyStorage SecretServiceKeyStore::save(std::string_view key, CloudProvider provider, bool) {
  const std::string label = std::string(title(provider)) + " API key";
  if (secrets_->save(service, std::string(id(provider)), label, std::string(key))) return AIKeyStorage::failed;
  return AIKeyStorage::shared;
}

void SecretServiceKeyStore::remove(CloudProvider provider) { secrets_->remove(service, std::string(id(provider))); }

}  // namespace sibra
