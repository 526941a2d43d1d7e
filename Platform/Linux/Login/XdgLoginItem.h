#pragma once
// The login item as an XDG autostart entry, $XDG_CONFIG_HOME/autostart/
// dev.lumvik.pictrove.desktop, that starts the bundle's application.
#include <filesystem>

#include "Platform/LoginItem.h"

namespace pictrove {

class XdgLoginItem final : public LoginItem {
 public:
  static constexpr const char* fileName = "dev.lumvik.pictrove.desktop";

  XdgLoginItem(std::filesystem::path autostartFolder, std::filesystem::path application)
      : folder_(std::move(autostartFolder)), application_(std::move(application)) {}

  // On while the entry exists and does not say Hidden=true.
  bool isEnabled() const override;
  std::optional<std::string> setEnabled(bool enabled) override;

  std::filesystem::path file() const { return folder_ / fileName; }
  // The entry's text; nothing when the application's path cannot be written
  // on an Exec line.
  static std::optional<std::string> entry(const std::filesystem::path& application);

 private:
  std::filesystem::path folder_;
  std::filesystem::path application_;
};

}  // namespace pictrove
