// The camera drawn into recorded pictures, where the desktop places windows
// itself: over the fake frame source, read back pixel by pixel.
#include <gtest/gtest.h>

#include <mutex>

#include <QImage>

#include "App/Recording/CameraStamp.h"
#include "Core/Recording/CameraBubbleLayout.h"
#include "Platform/Fake/FakeFrameSource.h"

namespace pictrove {
namespace {

// Frames as they reach the recorder, copied out of the call.
struct Received {
  std::mutex mutex;
  std::vector<QImage> frames;
  FrameSource::Sink sink() {
    return [this](const FrameSource::Frame& f) {
      // This QImage only wraps the source's memory, so copy() takes the pixels before the call
      // returns. It runs before the lock is taken, which keeps the locked part down to the push.
      QImage copy = QImage(f.pixels, f.width, f.height, f.stride, QImage::Format_RGB32).copy();
      std::lock_guard lock(mutex);
      frames.push_back(std::move(copy));
    };
  }
  // Polls up to 400 times, 5 ms apart, so it gives up after about two seconds. It returns the
  // newest frame once `count` have come in, or a null image, which the callers check before
  // reading pixels.
  QImage waitForFrame(std::size_t count) {
    for (int i = 0; i < 400; ++i) {
      {
        std::lock_guard lock(mutex);
        if (frames.size() >= count) return frames.back();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
  }
};

TEST(CameraStamp, TheCameraIsDrawnIntoTheFramesAtItsCornerAndOnlyWhileShown) {
  auto stamp = std::make_shared<CameraStamp>();
  auto* fake = new FakeFrameSource;
  StampedFrameSource source(std::unique_ptr<FrameSource>(fake), stamp);
  Received received;
  FrameSource::Request request{0, 0, 640, 400, 30, false};
  ASSERT_FALSE(source.start(request, received.sink(), [](const std::string&) {}));

  const QRgb camera = qRgb(200, 30, 40);
  QImage picture(32, 24, QImage::Format_RGB32);
  picture.fill(camera);
  struct Case {
    ScreenCorner corner;
    double scale;
  };
  for (const Case& c : {Case{ScreenCorner::bottomRight, 1}, Case{ScreenCorner::topLeft, 2}}) {
    SCOPED_TRACE(static_cast<int>(c.corner));
    CameraBubbleSettings settings;
    settings.enabled = true;
    settings.corner = c.corner;
    settings.shape = CameraBubbleShape::roundedSquare;
    stamp->show(settings, c.scale);
    stamp->setPicture(picture);
    std::size_t seen = received.frames.size();
    // Three more frames, so that one already under way when the camera changed isn't the one
    // judged.
    QImage frame = received.waitForFrame(seen + 3);
    ASSERT_FALSE(frame.isNull());
    // The layout works in points and the frame in pixels: at scale 2 the 640 by 400 frame is a
    // screen of 320 by 200, and the middle of the square is multiplied by 2 again to find its
    // pixel.
    Rect square = CameraBubbleLayout::frame(c.corner, settings.size, Rect(0, 0, 640 / c.scale, 400 / c.scale), c.scale);
    QPoint middle(static_cast<int>((square.minX() + square.size.width / 2) * c.scale),
                  static_cast<int>((square.minY() + square.size.height / 2) * c.scale));
    EXPECT_EQ(frame.pixel(middle) & 0xffffff, camera & 0xffffff) << middle.x() << "," << middle.y();
    // The opposite corner is the screen's own grey.
    QPoint far = c.corner == ScreenCorner::bottomRight ? QPoint(5, 5) : QPoint(634, 394);
    QRgb screen = frame.pixel(far);
    EXPECT_EQ(qRed(screen), qGreen(screen));
    EXPECT_EQ(qGreen(screen), qBlue(screen));
  }
  stamp->hide();
  std::size_t seen = received.frames.size();
  QImage plain = received.waitForFrame(seen + 3);
  ASSERT_FALSE(plain.isNull());
  // The screen is grey, so red equals blue there, while the camera's colour has 200 against 40.
  // Looking at one pixel in seven each way is enough to hit a bubble.
  bool grey = true;
  for (int y = 0; y < plain.height(); y += 7)
    for (int x = 0; x < plain.width(); x += 7) grey = grey && qRed(plain.pixel(x, y)) == qBlue(plain.pixel(x, y));
  EXPECT_TRUE(grey) << "no camera once hidden";
  source.stop();
}

}  // namespace
}  // namespace pictrove
