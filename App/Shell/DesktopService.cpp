/*
 * Hands file requests to FileManager together with the opener, the alerts and the token that ends
 * with this object, and shows sentences under one fixed title.
 */
#include "App/Shell/DesktopService.h"

#include <QApplication>

#include "App/Shell/Alerts.h"
#include "App/Shell/FileManager.h"

namespace pictrove {

DesktopService::DesktopService(FileOpener& opener, Alerts& alerts)
    : beepSound([] { QApplication::beep(); }), opener_(opener), alerts_(alerts) {}

void DesktopService::beep() {
  if (beepSound) beepSound();
}

void DesktopService::reveal(const std::filesystem::path& file) { FileManager::reveal(opener_, alerts_, alive_, file); }

void DesktopService::revealAll(const std::vector<std::filesystem::path>& files) {
  FileManager::revealAll(opener_, alerts_, alive_, files);
}

void DesktopService::open(const std::filesystem::path& file) { FileManager::open(opener_, alerts_, alive_, file); }

void DesktopService::present(const std::string& sentence) {
  // The title is looked up under the CaptureService translation context; under another name its
  // translation wouldn't be found.
  alerts_.show(QApplication::translate("CaptureService", "Pictrove couldn't finish that").toStdString(), sentence);
}

}  // namespace pictrove
