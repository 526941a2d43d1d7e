#pragma once
#include "Platform/SecretStore.h"

#include <memory>

namespace pictrove {

// The Secret Service on the session bus, through libsecret; each call opens
// the service anew, so a keyring started later is found.
class LibsecretStore final : public SecretStore {
 public:
  // How the items are told apart: by their schema's name too, or by their
  // attributes alone, so that items other tools stored count as well.
  struct Schema {
    const char* name;
    bool matchesName;
  };
  static constexpr Schema passwords{"dev.lumvik.pictrove.Password", true};
  static constexpr Schema aiKeys{"dev.lumvik.sibraai.Key", false};

  explicit LibsecretStore(Schema schema = passwords);
  ~LibsecretStore() override;

  std::optional<std::string> unavailable() override;
  std::optional<std::string> password(const std::string& service, const std::string& account) override;
  bool holds(const std::string& service, const std::string& account) override;
  std::optional<std::string> save(const std::string& service, const std::string& account, const std::string& label,
                                  const std::string& password) override;
  void remove(const std::string& service, const std::string& account) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pictrove
