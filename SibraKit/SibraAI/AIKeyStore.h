#pragma once
// Where the person's provider keys live. Keys are secrets: the stores never
// log or show them and hand them out only through `key`.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "SibraKit/SibraAI/CloudProvider.h"

namespace sibra {

enum class AIKeyStorage {
  shared,        // in the keyring of this user, for every app of the maker
  sharedSynced,  // the same, synchronised (not offered on this platform)
  thisApp,
  failed,  // no attempt to store the key succeeded
};

class AIKeyStore {
 public:
  virtual ~AIKeyStore() = default;
  virtual std::optional<std::string> key(CloudProvider provider) = 0;
  // Where the saved key lives, none when there is none; never `failed`.
  virtual std::optional<AIKeyStorage> storage(CloudProvider provider) = 0;
  // Replaces any earlier key of the provider; a failed save keeps it.
  virtual AIKeyStorage save(std::string_view key, CloudProvider provider, bool sync) = 0;
  virtual void remove(CloudProvider provider) = 0;
};

// Keys in memory only, for tests and hosts without a keyring.
class MemoryKeyStore final : public AIKeyStore {
 public:
  explicit MemoryKeyStore(const std::map<CloudProvider, std::string>& keys = {});

  std::optional<std::string> key(CloudProvider provider) override;
  std::optional<AIKeyStorage> storage(CloudProvider provider) override;
  AIKeyStorage save(std::string_view key, CloudProvider provider, bool sync) override;
  void remove(CloudProvider provider) override;

  // Makes the next saves fail, as a keyring that can't be written does.
  void setFailsSaves(bool fails);

 private:
  std::mutex lock_;
  std::map<CloudProvider, std::pair<std::string, AIKeyStorage>> keys_;
  bool failsSaves_ = false;
};

}  // namespace sibra
