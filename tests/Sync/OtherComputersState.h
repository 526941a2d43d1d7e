#pragma once
// A sync state that lists captures of two other computers, as a run left it:
// "Whiteboard" from Desk with its file downloaded here, "Login page" from
// Laptop and the recording "Bug repro" from Desk with their files still on
// those computers.
#include <filesystem>
#include <fstream>

#include <QImage>

#include "Core/Base/AtomicFile.h"
#include "Core/Sync/SyncLocalState.h"

namespace pictrove {

struct OtherComputersState {
  SyncedCapture whiteboard, loginPage, bugRepro;
  std::filesystem::path whiteboardFile;

  // Writes "State.json" and the downloaded file into `syncFolder` (the
  // data folder's "Sync"), dated before `now`.
  OtherComputersState(const std::filesystem::path& syncFolder, Date now) {
    auto make = [&](const char* name, const char* file, CaptureKind kind, double age, std::int64_t w, std::int64_t h,
                    const char* device, const char* deviceName) {
      SyncedCapture capture;
      capture.id = Uuid::random();
      capture.kind = kind;
      capture.date = Date{now.secondsSince1970 - age};
      capture.name = name;
      capture.fileName = file;
      capture.pixelWidth = w;
      capture.pixelHeight = h;
      capture.device = device;
      capture.deviceName = deviceName;
      capture.hasFile = true;
      return capture;
    };
    whiteboard = make("Whiteboard", "Whiteboard.png", CaptureKind::screenshot, 600, 2880, 1800, "D", "Desk");
    loginPage = make("Login page", "Login page.png", CaptureKind::screenshot, 3600, 1440, 900, "L", "Laptop");
    bugRepro = make("Bug repro", "Bug repro.mp4", CaptureKind::recording, 7200, 1920, 1080, "D", "Desk");
    SyncLocalState state;
    state.zoneReady = true;
    state.lastSync = Date{now.secondsSince1970 - 300};
    for (const SyncedCapture* capture : {&whiteboard, &loginPage, &bugRepro}) state.remote[capture->id] = *capture;
    std::filesystem::create_directories(syncFolder);
    AtomicFile::write(syncFolder / "State.json", state.toJson().dump(), 0600);
    whiteboardFile = syncFolder / "From Other Computers" / whiteboard.id.string() / whiteboard.fileName;
    std::filesystem::create_directories(whiteboardFile.parent_path());
    QImage picture(64, 40, QImage::Format_RGB32);
    picture.fill(QColor(0x38, 0x65, 0x45));
    picture.save(QString::fromStdString(whiteboardFile.string()), "PNG");
  }
};

}  // namespace pictrove
