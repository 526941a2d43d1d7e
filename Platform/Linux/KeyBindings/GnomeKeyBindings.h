#pragma once
// GNOME's custom keyboard shortcuts (the media-keys daemon runs them), kept
// through GSettings: ours are the entries whose path starts "pictrove-" and
// whose command runs our forwarder; every other entry, whatever its path,
// and its place in the list stay untouched.
#include <memory>

#include "Platform/DesktopKeyBindings.h"

namespace pictrove {

class GnomeKeyBindings final : public DesktopKeyBindings {
 public:
  // None where GNOME's settings daemon's schemas aren't installed.
  static std::unique_ptr<GnomeKeyBindings> open();

  std::string place() const override { return "GNOME's keyboard shortcuts"; }
  std::string removedIn() const override {
    return "Settings, Keyboard, View and Customize Shortcuts, Custom Shortcuts";
  }
  std::vector<Binding> ours() override;
  std::optional<std::string> replaceOurs(const std::vector<Binding>& bindings) override;

  static constexpr const char* listSchema = "org.gnome.settings-daemon.plugins.media-keys";
  static constexpr const char* entrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
  static constexpr const char* folder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";
  static constexpr const char* ourPrefix = "pictrove-";

 private:
  GnomeKeyBindings() = default;
};

}  // namespace pictrove
