#pragma once
// What opening images from other programs works with; each must outlive
// `context`, which every answer that comes back later needs.
#include <filesystem>
#include <functional>
#include <vector>

#include "App/Settings/SettingsTab.h"
#include "App/Shell/AppPaths.h"

class QObject;

namespace pictrove {

class AgentToast;
class Alerts;
class AppState;
class BeautifyService;
class ClipboardContents;
struct ShellWindows;

namespace OpenImages {

struct Uses {
  // Whether opening images and the image services are on, and the save folder.
  AppState& state;
  AppPaths paths;
  Alerts& alerts;
  AgentToast& toast;
  // Opens the beautify windows of the beautify service.
  BeautifyService& beautify;
  // Files read and copies written off the GUI thread come back only while it lives.
  QObject& context;
  // The editor once it is up (until then no image opens) and the notch,
  // which shrinks videos one at a time.
  const ShellWindows& windows;
  // The alert saying a service is off offers Settings at its tab.
  std::function<void(SettingsTab)> showSettings = nullptr;
  // Shows the copies written in their folders.
  std::function<void(const std::vector<std::filesystem::path>&)> reveal = nullptr;
  // The clipboard, for Edit Image from Clipboard; none: it offers nothing.
  ClipboardContents* clipboard = nullptr;
};

}  // namespace OpenImages
}  // namespace pictrove
