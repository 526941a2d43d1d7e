#pragma once
// Passwords kept by the desktop's secret service, found by service and
// account. Never written anywhere else.
#include <optional>
#include <string>

namespace pictrove {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The sentence to show when no secret service answers; nullopt when one does.
  virtual std::optional<std::string> unavailable() = 0;
  virtual std::optional<std::string> password(const std::string& service, const std::string& account) = 0;
  // Nullopt when saved, else the sentence to show.
  virtual std::optional<std::string> save(const std::string& service, const std::string& account,
                                          const std::string& label, const std::string& password) = 0;
  virtual void remove(const std::string& service, const std::string& account) = 0;
};

}  // namespace pictrove
