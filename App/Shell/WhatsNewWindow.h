#pragma once
// The one What's New window: made on first show and kept, so closing it only
// hides it. At launch it opens by itself when the running version is newer
// than the one the person last ran and has notes.
#include <filesystem>
#include <memory>
#include <string>

#include <QWidget>

namespace pictrove {

class AppState;
class DefaultsStore;

class WhatsNewWindow {
 public:
  // `bundle` holds Info.json and Resources/.
  WhatsNewWindow(const AppState& state, DefaultsStore& defaults, std::filesystem::path bundle);
  ~WhatsNewWindow();

  // The bundle's "CFBundleShortVersionString", or empty.
  std::string version() const;
  void show();
  // The launch step: records the running version and shows the notes once.
  void showAfterUpdateIfNeeded();

  QWidget* window() const { return window_.get(); }

 private:
  const AppState& state_;
  DefaultsStore& defaults_;
  std::filesystem::path bundle_;
  std::unique_ptr<QWidget> window_;
};

}  // namespace pictrove
