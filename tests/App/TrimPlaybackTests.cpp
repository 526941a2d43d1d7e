// The trim window's preview through the real media player (GStreamer) on a
// clip made by ffmpeg: it plays, seeks and pauses.
#include <QApplication>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWidget>

#include <optional>

#include <gtest/gtest.h>

#include "MediaModule/QtMultimedia/MediaPreviewPlayer.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

TEST(MediaPreviewPlayer, PlaysSeeksAndPausesAnH264Clip) {
  TemporaryFolder folder;
  const std::filesystem::path clip = folder.path() / "Demo.mp4";
  ProgramRun made = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                                   "testsrc=size=160x120:rate=30:duration=3", "-c:v", "libx264",
                                                   "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip.string()});
  ASSERT_EQ(made.status, 0) << made.err;

  // GStreamer keeps its plugin registry under the test's own folder; building
  // it first takes seconds on a loaded machine.
  static TemporaryFolder registry;
  qputenv("GST_REGISTRY_1_0", QByteArray::fromStdString((registry.path() / "registry.bin").string()));
  MediaPreviewPlayer player(clip);
  QWidget window;
  window.resize(160, 120);
  player.surface(&window);
  window.show();
  player.play();
  // Playback moves the position on: the clip was demuxed and decoded.
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() > 0.2; }, 30000)) << player.position();

  player.seek(2.0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.position() >= 2.0; }, 5000)) << player.position();
  player.pause();
  QTest::qWait(300);
  const double paused = player.position();
  EXPECT_GE(paused, 2.0);
  // Paused, it stays there.
  QTest::qWait(400);
  EXPECT_NEAR(player.position(), paused, 0.05);
  player.seek(1.0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(player.position() - 1.0) < 0.05; }, 5000)) << player.position();
}

// Before Play the preview already shows the clip's first frame, not black.
TEST(MediaPreviewPlayer, ShowsTheFirstFrameBeforePlay) {
  TemporaryFolder folder;
  const std::filesystem::path clip = folder.path() / "Still.mp4";
  ProgramRun made = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                                   "color=c=white:size=160x120:rate=30:duration=2", "-c:v", "libx264",
                                                   "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip.string()});
  ASSERT_EQ(made.status, 0) << made.err;
  static TemporaryFolder registry;
  qputenv("GST_REGISTRY_1_0", QByteArray::fromStdString((registry.path() / "registry.bin").string()));
  MediaPreviewPlayer player(clip);
  QWidget window;
  window.resize(160, 120);
  auto* video = qobject_cast<QVideoWidget*>(player.surface(&window));
  ASSERT_NE(video, nullptr);
  // The middle of the frame's luma plane, read from the mapped frame: Qt's
  // QVideoFrame::toImage() on these frames corrupted the heap now and then.
  std::optional<int> luma;
  QString format;
  QObject::connect(video->videoSink(), &QVideoSink::videoFrameChanged, &window,
                   [&luma, &format](const QVideoFrame& shown) {
                     QVideoFrame frame = shown;
                     const auto pixels = frame.surfaceFormat().pixelFormat();
                     format = QVideoFrameFormat::pixelFormatToString(pixels);
                     const bool lumaFirst = pixels == QVideoFrameFormat::Format_YUV420P ||
                                            pixels == QVideoFrameFormat::Format_YV12 ||
                                            pixels == QVideoFrameFormat::Format_NV12 ||
                                            pixels == QVideoFrameFormat::Format_NV21;
                     if (!lumaFirst || !frame.map(QVideoFrame::ReadOnly)) return;
                     luma = frame.bits(0)[(frame.height() / 2) * frame.bytesPerLine(0) + frame.width() / 2];
                     frame.unmap();
                   });
  window.show();
  // A sink may get an empty or black frame while the pipeline starts; the
  // clip's white one must follow without Play.
  ASSERT_TRUE(QTest::qWaitFor([&luma] { return luma && *luma > 200; }, 30000))
      << (luma ? "the frame stays black" : "no frame without Play, or one in " + format.toStdString());
  EXPECT_NEAR(player.position(), 0.0, 0.05);
}

}  // namespace
}  // namespace pictrove
