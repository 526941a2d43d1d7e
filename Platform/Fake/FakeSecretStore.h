#pragma once
#include <map>
#include <utility>

#include "Platform/SecretStore.h"

namespace pictrove {

// Passwords in memory; `missing`, when set, stands for no secret service.
class FakeSecretStore final : public SecretStore {
 public:
  std::map<std::pair<std::string, std::string>, std::string> passwords;
  std::optional<std::string> missing;

  std::optional<std::string> unavailable() override { return missing; }
  std::optional<std::string> password(const std::string& service, const std::string& account) override {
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
