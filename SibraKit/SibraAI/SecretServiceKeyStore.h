#pragma once
// Provider keys in the desktop's Secret Service: one item per provider with
// the attributes service "dev.lumvik.sibraai.keys" and account = the
// provider's id. Without a Secret Service nothing is saved, never to a file.
// Each call waits on the service: callers keep it off the UI thread.
#include <memory>
#include <string>

#include "Platform/SecretStore.h"
#include "SibraKit/SibraAI/AIKeyStore.h"

namespace sibra {

class SecretServiceKeyStore final : public AIKeyStore {
 public:
  static constexpr const char* service = "dev.lumvik.sibraai.keys";

  // The desktop's Secret Service, matching items by their attributes alone.
  SecretServiceKeyStore();
  explicit SecretServiceKeyStore(std::shared_ptr<pictrove::SecretStore> secrets) : secrets_(std::move(secrets)) {}

  std::optional<std::string> key(CloudProvider provider) override;
  // Searches only: never unlocks or prompts. A found key reads `shared`.
  std::optional<AIKeyStorage> storage(CloudProvider provider) override;
  // Stores the new key over the old one, so a failed save leaves the old
  // key. No synchronisation on this platform: `sync` changes nothing.
  AIKeyStorage save(std::string_view key, CloudProvider provider, bool sync) override;
  void remove(CloudProvider provider) override;

 private:
  std::shared_ptr<pictrove::SecretStore> secrets_;
};

}  // namespace sibra
