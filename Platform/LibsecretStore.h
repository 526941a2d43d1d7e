/*
 * Declares a password store in which a service and an account together address one entry; only
 * save() also takes a label.
 */
#pragma once
#include "Platform/SecretStore.h"

namespace pictrove {

// The Secret Service on the session bus, through libsecret.
class LibsecretStore final : public SecretStore {
 public:
  std::optional<std::string> unavailable() override;
  std::optional<std::string> password(const std::string& service, const std::string& account) override;
  std::optional<std::string> save(const std::string& service, const std::string& account, const std::string& label,
                                  const std::string& password) override;
  // Returns nothing, so a caller can't learn here whether an entry existed.
  void remove(const std::string& service, const std::string& account) override;
};

}  // namespace pictrove
