/*
 * Keeps the providers' keys in memory, each paired with the storage kind it is reported under.
 * Methods that read or change the map hold one mutex, so the store can be used from several
 * threads, and saving can be made to fail on demand.
 */
#include "SibraKit/SibraAI/AIKeyStore.h"

namespace sibra {

MemoryKeyStore::MemoryKeyStore(const std::map<CloudProvider, std::string>& keys) {
  // No lock is needed, as no other thread can know the object yet.
  for (const auto& [provider, key] : keys) keys_[provider] = {key, AIKeyStorage::shared};
}

std::optional<std::string> MemoryKeyStore::key(CloudProvider provider) {
  std::lock_guard guard(lock_);
  auto found = keys_.find(provider);
  if (found == keys_.end()) return std::nullopt;
  return found->second.first;
}

std::optional<AIKeyStorage> MemoryKeyStore::storage(CloudProvider provider) {
  std::lock_guard guard(lock_);
  auto found = keys_.find(provider);
  if (found == keys_.end()) return std::nullopt;
  return found->second.second;
}

AIKeyStorage MemoryKeyStore::save(std::string_view key, CloudProvider provider, bool sync) {
  std::lock_guard guard(lock_);
  // Returns before the map is touched, so a key saved earlier stays in place.
  if (failsSaves_) return AIKeyStorage::failed;
  const AIKeyStorage storage = sync ? AIKeyStorage::sharedSynced : AIKeyStorage::shared;
  keys_[provider] = {std::string(key), storage};
  return storage;
}

void MemoryKeyStore::remove(CloudProvider provider) {
  std::lock_guard guard(lock_);
  keys_.erase(provider);
}

void MemoryKeyStore::setFailsSaves(bool fails) {
  std::lock_guard guard(lock_);
  failsSaves_ = fails;
}

}  // namespace sibra
