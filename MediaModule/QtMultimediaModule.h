#pragma once

// The Qt Multimedia module: the trim window's player and the camera bubble's
// feed, a shared module of their own (pictrove-qtmultimedia.so in Libraries/)
// that the application loads when a preview or a camera is first asked for
// (Forwarders/MediaPreviewPlayer.cpp, Forwarders/CameraFeed.cpp), so that Qt
// Multimedia, Qt Network and PulseAudio aren't loaded at its start.

#include <memory>
#include <string>

#include "Platform/CameraFeed.h"
#include "Platform/PreviewPlayer.h"

namespace pictrove::MediaModule {

struct QtMultimediaFunctions {
  static constexpr const char* fileName = "pictrove-qtmultimedia.so";
  static constexpr const char* entryName = "pictroveQtMultimediaFunctions";
  static constexpr int currentVersion = 1;

  int version;
  // The player of the movie at `path` (UTF-8); the caller owns it.
  PreviewPlayer* (*makePreviewPlayer)(const char* path);
  std::unique_ptr<CameraFeed> (*makeCameraFeed)(const std::string& deviceID);
};

// The module's table, loaded on the first call; nullptr (told once on
// standard error) when it can't be loaded.
const QtMultimediaFunctions* qtMultimedia();

}  // namespace pictrove::MediaModule
