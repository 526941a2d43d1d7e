#pragma once
// What several features ask of the desktop: the beep, a file shown in its
// folder or opened, a sentence told above our windows and the short notice. Built before the
// features, so that none of them reaches it through another.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/SendToAgent/AgentToast.h"

namespace pictrove {

class Alerts;
class FileOpener;

class DesktopService {
 public:
  DesktopService(FileOpener& opener, Alerts& alerts);

  void beep();
  void reveal(const std::filesystem::path& file);
  void revealAll(const std::vector<std::filesystem::path>& files);
  void open(const std::filesystem::path& file);
  // Why something couldn't be done, in an alert.
  void present(const std::string& sentence);
  // The short notice near the bottom of the screen.
  AgentToast& toast() { return toast_; }

  // The beep's sound: the desktop's; tests count them.
  std::function<void()> beepSound;

 private:
  FileOpener& opener_;
  Alerts& alerts_;
  // An alert for a file that wouldn't open shows only while this lives.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  AgentToast toast_;
};

}  // namespace pictrove
