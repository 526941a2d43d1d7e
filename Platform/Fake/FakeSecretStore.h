#pragma once
#include <functional>
#include <map>
#include <utility>

#include "Platform/SecretStore.h"

namespace pictrove {

// Passwords in memory; `missing`, when set, stands for no secret service.
// Set before use: the calls run on a worker.
class FakeSecretStore final : public SecretStore {
 public:
  std::map<std::pair<std::string, std::string>, std::string> passwords;
  std::optional<std::string> missing;
  // Runs in each call first, as a locked keyring that takes its time.
  std::function<void()> slowly;

  std::optional<std::string> unavailable() override {
    wait();
    return missing;
  }
  std::optional<std::string> password(const std::string& service, const std::string& account) override {
    wait();
    auto it = passwords.find({service, account});
    if (missing || it == passwords.end()) return std::nullopt;
    return it->second;
  }
  bool holds(const std::string& service, const std::string& account) override {
    wait();
    return !missing && passwords.count({service, account}) > 0;
  }
  std::optional<std::string> save(const std::string& service, const std::string& account, const std::string&,
                                  const std::string& password) override {
    wait();
    if (missing) return missing;
    passwords[{service, account}] = password;
    return std::nullopt;
  }
  void remove(const std::string& service, const std::string& account) override {
    wait();
    passwords.erase({service, account});
  }

 private:
  void wait() {
    if (slowly) slowly();
  }
};

}  // namespace pictrove
