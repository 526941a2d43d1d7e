#pragma once
// Secrets kept by the desktop's secret service, found by service and
// account. Never written anywhere else. Each call may wait on the service (a
// locked keyring asks the person): callers keep it off the GUI thread.
#include <optional>
#include <string>

namespace pictrove {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The sentence to show when no secret service answers; nullopt when one does.
  virtual std::optional<std::string> unavailable() = 0;
  virtual std::optional<std::string> password(const std::string& service, const std::string& account) = 0;
  // Whether an item is kept, searching only: never unlocks or prompts.
  virtual bool holds(const std::string& service, const std::string& account) = 0;
  // Replaces the item of the same service and account, so a failed save
  // leaves the old one. Nullopt when saved, else the sentence to show.
  virtual std::optional<std::string> save(const std::string& service, const std::string& account,
                                          const std::string& label, const std::string& password) = 0;
  virtual void remove(const std::string& service, const std::string& account) = 0;
};

}  // namespace pictrove
