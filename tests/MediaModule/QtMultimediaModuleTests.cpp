// The trim window's player and the camera feed as the application reaches
// them: through the forwarders, from the Qt Multimedia module loaded on
// first use, with Qt Multimedia linked nowhere in this process.
#include <chrono>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "MediaModule/QtMultimedia/QtCameraFeed.h"
#include "MediaModule/QtMultimedia/MediaPreviewPlayer.h"
#include "MediaModule/MediaModule.h"
#include "tests/Support/Lanes.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

bool qtMultimediaMapped() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("libQt6Multimedia.so") != std::string::npos;
}

TEST(QtMultimediaModule, ThePreviewPlaysAndSeeksAClipFfmpegMadeThroughTheModuleLoadedOnFirstUse) {
  ::pictrove::MediaModule::useModulesIn(PICTROVE_MODULES);
  TemporaryFolder folder;
  const std::filesystem::path clip = folder.path() / "Demo.mp4";
  ProgramRun made = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                                   "testsrc=size=160x120:rate=30:duration=3", "-c:v", "libx264",
                                                   "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip.string()});
  ASSERT_EQ(made.status, 0) << made.err;
  const bool loadedBefore = qtMultimediaMapped();

  static TemporaryFolder registry;
  qputenv("GST_REGISTRY_1_0", QByteArray::fromStdString((registry.path() / "registry.bin").string()));
  {
    MediaPreviewPlayer player(clip);
    EXPECT_TRUE(qtMultimediaMapped());
    player.play();
    EXPECT_TRUE(serveEventsUntil([&] { return player.position() > 0.2; }, std::chrono::seconds(30))) << player.position();
    player.pause();
    player.seek(2.0);
    EXPECT_TRUE(serveEventsUntil([&] { return std::abs(player.position() - 2.0) < 0.05; }, std::chrono::seconds(30))) << player.position();
  }
  // A camera nobody has: the default one, or none, rather than a failure.
  std::unique_ptr<CameraFeed> feed = makeQtCameraFeed("no such camera");
  ASSERT_NE(feed, nullptr);
  feed->stop();
  if (loadedBefore) GTEST_SKIP() << "an earlier test in this process loaded Qt Multimedia already";
}

}  // namespace
}  // namespace pictrove
