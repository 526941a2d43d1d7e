#pragma once
// Provider keys in the desktop's Secret Service (libsecret): one item per
// provider with the attributes service "dev.lumvik.sibraai.keys" and account
// = the provider's id. Without a Secret Service nothing is saved, never to a
// file. Each call talks to the service synchronously: callers keep it off the
// UI thread.
#include <string>

#include "SibraKit/SibraAI/AIKeyStore.h"

namespace sibra {

class SecretServiceKeyStore final : public AIKeyStore {
 public:
  static constexpr const char* service = "dev.lumvik.sibraai.keys";

  std::optional<std::string> key(CloudProvider provider) override;
  // Searches only: never unlocks or prompts. A found key reads `shared`.
  std::optional<AIKeyStorage> storage(CloudProvider provider) override;
  // Stores the new key over the old one (the service replaces the item with
  // the same attributes), so a failed save leaves the old key. No
  // synchronisation on this platform: `sync` changes nothing.
  AIKeyStorage save(std::string_view key, CloudProvider provider, bool sync) override;
  void remove(CloudProvider provider) override;
};

}  // namespace sibra
