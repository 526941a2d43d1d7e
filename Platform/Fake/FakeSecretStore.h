#pragma once
#include <functional>
#include <map>
#include <utility>

#include "Platform/SecretStore.h"

namespace pictrove {

// Passwords in memory; `missing`, when set, stands for no secret service.
// Set before use: the lookups run on a worker.
class FakeSecretStore final : public SecretStore {
 public:
  std::map<std::pair<std::string, std::string>, std::string> passwords;
  std::optional<std::string> missing;
  // Runs in each lookup first, as a locked keyring that takes its time.
  std::function<void()> slowly;

  std::optional<std::string> unavailable() override { return missing; }
  std::optional<std::string> password(const std::string& service, const std::string& account) override {
    if (slowly) slowly();
    auto it = passwords.find({service, account});
    if (missing || it == passwords.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> save(const std::string& service, const std::string& account, const std::string&,
                                  const std::string& password) override {
    if (missing) return missing;
    passwords[{service, account}] = password;
    return std::nullopt;
  }
  void remove(const std::string& service, const std::string& account) override {
    passwords.erase({service, account});
  }
};

}  // namespace pictrove
