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
class EditorOpener;
class NotchHUDController;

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
  // The editor once it is up; until then null, and no image opens.
  std::function<EditorOpener*()> editor;
  // The alert saying a service is off offers Settings at its tab.
  std::function<void(SettingsTab)> showSettings;
  // Shows the copies written in their folders.
  std::function<void(const std::vector<std::filesystem::path>&)> reveal;
  // The notch, which shrinks videos one at a time; null while there is none.
  std::function<NotchHUDController*()> notch;
};

}  // namespace OpenImages
}  // namespace pictrove
