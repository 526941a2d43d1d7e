/*
 * Makes a large photo and a rotated video, and checks that their previews are JPEG data with a
 * longer side of 768 pixels, the right way up.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "Unused/SmartPreview.h"
#include "tests/CompressionEngine/MediaProbe.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove::engine {
namespace {

TEST(SmartPreview, PhotosAndFramesComeSmallAndUpright) {
  TemporaryFolder folder;
  // 4000 to 768 is a factor of 0.192, which makes the height 576.
  QImage big(4000, 3000, QImage::Format_RGB32);
  big.fill(qRgb(20, 120, 220));
  auto photo = folder.path() / "big.png";
  big.save(QString::fromStdString(photo.string()));
  auto preview = SmartPreview::photo(photo);
  ASSERT_TRUE(preview);
  QImage shown = QImage::fromData(*preview, "JPEG");
  EXPECT_EQ(shown.size(), QSize(768, 576));

  auto turned = folder.path() / "turned.mp4";
  ASSERT_TRUE(makeWithFfmpeg({"-f", "lavfi", "-i", "testsrc=s=1280x720:r=10", "-t", "2", "-c:v", "libx264",
                              (folder.path() / "flat.mp4").string()}));
  // Copies the stream and only adds the rotation mark, so the stored frames stay 1280 × 720. An
  // upright preview must apply the mark: 720 × 0.6 = 432 wide, 768 high.
  ASSERT_TRUE(makeWithFfmpeg({"-i", (folder.path() / "flat.mp4").string(), "-c", "copy", "-metadata:s:v:0",
                              "rotate=90", turned.string()}));
  // A duration of 0 must still give a frame.
  for (double duration : {2.0, 0.0}) {
    auto frame = SmartPreview::videoFrame(turned, duration);
    ASSERT_TRUE(frame) << duration;
    QImage image = QImage::fromData(*frame, "JPEG");
    EXPECT_EQ(image.size(), QSize(432, 768)) << duration;
  }
  EXPECT_FALSE(SmartPreview::videoFrame(photo.parent_path() / "missing.mp4", 1));
}

}  // namespace
}  // namespace pictrove::engine
