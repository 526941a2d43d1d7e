// The Qt Multimedia module's table (QtMultimediaModule.h).
#include "MediaModule/QtMultimedia/MediaPreviewPlayer.h"
#include "MediaModule/QtMultimedia/QtCameraFeed.h"
#include "MediaModule/QtMultimediaModule.h"

namespace {

// A bare pointer leaves the module here; the caller has to delete it.
pictrove::PreviewPlayer* makePreviewPlayer(const char* path) {
  return new pictrove::MediaPreviewPlayer(std::filesystem::path(path));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const pictrove::MediaModule::QtMultimediaFunctions*
pictroveQtMultimediaFunctions() {
  // Filled by position, so the values must follow the order of the struct's members, with the
  // version first because load() reads it before anything else.
  static const pictrove::MediaModule::QtMultimediaFunctions functions{
      pictrove::MediaModule::QtMultimediaFunctions::currentVersion, makePreviewPlayer, pictrove::makeQtCameraFeed};
  return &functions;
}
