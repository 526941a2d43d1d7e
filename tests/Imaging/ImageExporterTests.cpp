/*
 * Encodes images as PNG, JPEG and HEIC, writes them to a temporary folder and loads them back,
 * comparing size, pixels, alpha, colour space and resolution with what went in. Most tests go
 * through encoded, which unwraps the encoder's result, then saved, which writes the bytes under a
 * new name, and then ImageExporter::load, while pngcheck and heif-info judge some files from
 * outside. The rest cover the sink that receives bytes during encoding, the refusal to overwrite,
 * the errors, and the files that load must turn away without blocking or reading them.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>

#include <QColorSpace>
#include <QFile>
#include <QPainter>

#include "Imaging/ImageCompositing.h"
#include "Imaging/ImageExporter.h"
#include "tests/Imaging/ImagingTestSupport.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

// Left half opaque red, right half fully transparent.
QImage halfTransparent() {
  QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // The painter is a temporary that ends with this statement, so painting is finished before the
  // image is returned.
  QPainter(&image).fillRect(0, 0, 20, 20, QColor(255, 0, 0));
  return image;
}

// ASSERT macros need a function returning void, so a failed encode is recorded here and the caller
// goes on with an empty array.
QByteArray encoded(const QImage& image, ImageFormat format, double quality = 0.8, double scale = 1) {
  auto result = ImageExporter::encode(image, format, quality, scale);
  EXPECT_TRUE(std::holds_alternative<QByteArray>(result)) << toString(format);
  return std::holds_alternative<QByteArray>(result) ? std::get<QByteArray>(result) : QByteArray();
}

// writeNew returns an error or nothing, so no value means success. It refuses a name that exists,
// so callers need a different name for each file in a folder.
std::filesystem::path saved(const TemporaryFolder& folder, const QByteArray& bytes, const std::string& name) {
  auto path = folder.path() / name;
  EXPECT_FALSE(ImageExporter::writeNew(bytes, path).has_value());
  return path;
}

// Directory iteration has no set order, hence the sort. Every entry is listed, so a leftover
// temporary file would show up in a comparison.
std::vector<std::string> folderListing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ImageExporter, ResolutionFollowsTheScaleInEveryFormat) {
  TemporaryFolder folder;
  QImage image = coordinateImage(64, 48);
  struct Case {
    ImageFormat format;
    double scale;
    int dpi;
  };
  // The expected figure is 72 dpi times the scale, so 1.5 gives 108, but not less than 72: a scale
  // of 0.5 still gives 72.
  const Case cases[] = {{ImageFormat::png, 2, 144},  {ImageFormat::png, 0.5, 72},  {ImageFormat::jpeg, 2, 144},
                        {ImageFormat::jpeg, 1, 72},  {ImageFormat::heic, 2, 144}, {ImageFormat::heic, 1.5, 108}};
  int n = 0;
  for (const auto& c : cases) {
    // The counter keeps names apart, since each format comes up twice and saved cannot write over
    // a file.
    std::string name = "image" + std::to_string(n++) + "." + std::string(info(c.format).fileExtension);
    auto path = saved(folder, encoded(image, c.format, 0.9, c.scale), name);
    auto loaded = ImageExporter::load(path);
    ASSERT_TRUE(loaded) << name;
    EXPECT_EQ(loaded->size(), image.size()) << name;
    // The resolution is held in whole dots per metre, and an inch is 0.0254 m. 144 dpi is 5669.29
    // dots per metre, stored as 5669, which reads back as 143.993 and falls within the 0.05
    // allowed.
    EXPECT_NEAR(loaded->dotsPerMeterX() * 0.0254, c.dpi, 0.05) << name;
    EXPECT_NEAR(loaded->dotsPerMeterY() * 0.0254, c.dpi, 0.05) << name;
    if (c.format == ImageFormat::png) {
      // With -v pngcheck prints the resolution it finds, which shows that the file itself carries
      // it and not just the loaded image.
      auto check = run("pngcheck", {"-v", qpath(path)});
      EXPECT_EQ(check.exitCode, 0) << check.output;
      EXPECT_NE(check.output.find("(" + std::to_string(c.dpi) + " dpi)"), std::string::npos) << check.output;
    }
    if (c.format == ImageFormat::heic) {
      auto check = run("heif-info", {qpath(path)});
      EXPECT_EQ(check.exitCode, 0) << check.output;
      EXPECT_NE(check.output.find("64x48"), std::string::npos) << check.output;
    }
  }
}

TEST(ImageExporter, PngKeepsPixelsAlphaAndColourSpace) {
  TemporaryFolder folder;
  struct Case {
    const char* name;
    QImage image;
  };
  QImage p3 = coordinateImage(70, 33, QImage::Format_RGBA8888);
  p3.setColorSpace(QColorSpace::DisplayP3);
  QImage translucent(30, 30, QImage::Format_RGBA8888_Premultiplied);
  translucent.fill(QColor(100, 50, 0, 128));
  const Case cases[] = {{"opaque", coordinateImage(300, 200)},
                        {"half transparent", halfTransparent()},
                        {"display P3", p3},
                        {"premultiplied", translucent},
                        {"grey", coordinateImage(50, 50).convertToFormat(QImage::Format_Grayscale8)}};
  for (const auto& c : cases) {
    auto path = saved(folder, encoded(c.image, ImageFormat::png), std::string(c.name) + ".png");
    auto check = run("pngcheck", {qpath(path)});
    EXPECT_EQ(check.exitCode, 0) << c.name << check.output;
    auto loaded = ImageExporter::load(path);
    ASSERT_TRUE(loaded) << c.name;
    // Both sides are brought to straight ARGB, so the premultiplied, grey and RGBA sources can be
    // compared by the same code.
    QImage expected = c.image.convertToFormat(QImage::Format_ARGB32);
    QImage actual = loaded->convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < expected.height(); y += 3)
      for (int x = 0; x < expected.width(); x += 3) {
        QRgb e = expected.pixel(x, y), a = actual.pixel(x, y);
        ASSERT_EQ(qAlpha(a), qAlpha(e)) << c.name << " at " << x << "," << y;
        // The colour of a fully transparent pixel cannot be seen, and premultiplied formats do not
        // keep it, so only its alpha is compared.
        if (qAlpha(e) == 0) continue;
        // Premultiplying rounds: 100 at alpha 128 is 50.2 and is stored as 50, which turns back
        // into 99.6. One step either way is therefore allowed.
        ASSERT_TRUE(near(qRed(a), qRed(e), 1) && near(qGreen(a), qGreen(e), 1) && near(qBlue(a), qBlue(e), 1))
            << c.name << " at " << x << "," << y;
      }
    // Comparing two truth values checks both directions: the P3 image must come back as P3, and
    // none of the others may.
    EXPECT_EQ(loaded->colorSpace() == QColorSpace(QColorSpace::DisplayP3), std::string(c.name) == "display P3")
        << c.name;
  }
}

// Pixels are turned into rows a few at a time, with the last of each row
// one by one: every layout and every width up to two groups and a bit
// decodes to the pixels it came from, opaque and not.
TEST(ImageExporter, PngOfEveryPixelLayoutAndWidthDecodesToItsPixels) {
  const QImage::Format formats[] = {QImage::Format_RGB32,         QImage::Format_ARGB32,
                                    QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBX8888,
                                    QImage::Format_RGBA8888,      QImage::Format_RGBA8888_Premultiplied,
                                    QImage::Format_RGB888};
  for (QImage::Format format : formats)
    for (bool translucent : {false, true})
      for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13}) {
        QImage straight(width, 3, QImage::Format_ARGB32);
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < width; ++x) {
            // The first pixel gets alpha 0, so a fully transparent pixel is part of the
            // translucent pattern. Further on the values wrap: x = 3, y = 0 gives 291 % 256 = 35.
            int alpha = translucent ? (x * 97 + y * 31) % 256 : 255;
            straight.setPixel(x, y, qRgba((x * 53 + 7) % 256, (y * 71 + x * 13) % 256, (x * 29 + y * 3 + 200) % 256, alpha));
          }
        QImage image = straight.convertToFormat(format);
        QByteArray png = encoded(image, ImageFormat::png);
        QImage back = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(back.size(), image.size()) << format << " " << width;
        // The expected pixels come from the converted image, not from straight, so what a format
        // drops by itself, such as the alpha in RGB888, is not held against the encoder.
        QImage expected = image.convertToFormat(QImage::Format_ARGB32);
        const bool premultiplied =
            format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGBA8888_Premultiplied;
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < width; ++x) {
            QRgb e = expected.pixel(x, y), a = back.pixel(x, y);
            ASSERT_EQ(qAlpha(a), qAlpha(e)) << format << " width " << width << " at " << x << "," << y;
            if (qAlpha(e) == 0) continue;
            // Qt and the encoder may round a premultiplied colour apart by one.
            int tolerance = premultiplied && qAlpha(e) < 255 ? 1 : 0;
            ASSERT_TRUE(near(qRed(a), qRed(e), tolerance) && near(qGreen(a), qGreen(e), tolerance) &&
                        near(qBlue(a), qBlue(e), tolerance))
                << format << " width " << width << " at " << x << "," << y << std::hex << ": " << a << " for " << e;
          }
      }
}

// Large enough to be compressed in several pieces: noise (stored blocks),
// a gradient and flat colour (compressed blocks), with and without alpha.
TEST(ImageExporter, LargePngIsOneValidStreamAndLossless) {
  TemporaryFolder folder;
  for (auto format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
    QImage image(1500, 700, format);
    std::uint32_t seed = 12345;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        // The seed is fixed, so every run makes the same pixels. Unsigned arithmetic wraps at 32
        // bits, which this generator relies on.
        seed = seed * 1664525u + 1013904223u;
        int alpha = format == QImage::Format_ARGB32 ? static_cast<int>(seed >> 24) : 255;
        QRgb noise = qRgba(static_cast<int>(seed >> 8) & 255, static_cast<int>(seed >> 16) & 255, x & 255, alpha);
        QRgb smooth = qRgba(x * 255 / 1500, y * 255 / 700, 90, 255);
        // The bands are rows 0 to 249 of noise, 250 to 499 of gradient and 500 to 699 of flat
        // colour. Alpha varies only in the noise band of the ARGB32 image.
        image.setPixel(x, y, y < 250 ? noise : y < 500 ? smooth : qRgba(250, 250, 250, 255));
      }
    auto path = saved(folder, encoded(image, ImageFormat::png), "large" + std::to_string(format) + ".png");
    auto check = run("pngcheck", {qpath(path)});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    auto loaded = ImageExporter::load(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(differingRows(*loaded, image), 0) << format;
  }
}

// A tall scrolling capture is more than Qt decodes unless told: each size
// Pictrove makes loads, as a screenshot's PNG, through Qt's reader (a JPEG)
// and as HEIC.
TEST(ImageExporter, EveryImageSizePictroveMakesLoads) {
  TemporaryFolder folder;
  // At four bytes a pixel this is 3840 × 16000 × 4 = 245,760,000 bytes, about 234 MiB, so the
  // allocation is checked before anything is drawn.
  QImage tall(3840, 16000, QImage::Format_RGB32);
  ASSERT_FALSE(tall.isNull());
  tall.fill(qRgb(250, 250, 250));
  // The bar covers columns 100 to 499 and rows 15900 to 15949, and the pixel read back at (300,
  // 15925) lies in its middle. An image decoded only part of the way down would not have it.
  QPainter(&tall).fillRect(100, 15900, 400, 50, Qt::black);
  for (ImageFormat format : {ImageFormat::png, ImageFormat::jpeg, ImageFormat::heic}) {
    const auto path = saved(folder, encoded(tall, format), "tall." + std::string(info(format).fileExtension));
    const auto loaded = ImageExporter::load(path);
    ASSERT_TRUE(loaded) << path;
    EXPECT_EQ(loaded->size(), tall.size());
    // The limit is 40 and not 0 because JPEG and HEIC are lossy and may lift black a little.
    EXPECT_LT(qGray(loaded->pixel(300, 15925)), 40) << "the bottom is there";
  }
}

// What the sink is handed, in order, is the file: a writer beside the
// compression writes what the caller gets. One that refuses gets no more,
// and the caller still gets the whole file.
TEST(ImageExporter, TheSinkGetsTheFileInOrderUntilItRefuses) {
  const QImage image = noise(1500, 1400);  // several pieces
  for (auto format : {ImageFormat::png, ImageFormat::jpeg}) {
    for (std::size_t refuseAfter : {std::size_t(0), std::size_t(1), std::size_t(3)}) {
      SCOPED_TRACE(std::to_string(int(format)) + " refusing after " + std::to_string(refuseAfter));
      QByteArray handed;
      std::size_t calls = 0;
      auto result = ImageExporter::encode(image, format, 0.8, 1, [&](const char* data, std::size_t size) {
        ++calls;
        handed.append(data, qsizetype(size));
        // Zero means never refuse. With 3, calls one and two return true and the third returns
        // false, so the piece that is refused is already in handed and counted.
        return refuseAfter == 0 || calls < refuseAfter;
      });
      auto* bytes = std::get_if<QByteArray>(&result);
      ASSERT_TRUE(bytes);
      // The second encoding runs without a sink at the same quality and scale, so a sink, even one
      // that refuses, must not change the bytes returned.
      EXPECT_EQ(*bytes, encoded(image, format));
      if (refuseAfter == 0) {
        EXPECT_EQ(handed, *bytes);
        if (format == ImageFormat::png) {
          // At least three calls are needed here, or the case that refuses at the third would
          // never reach its refusal.
          EXPECT_GT(calls, 2u);
        }
      } else {
        // A JPEG is handed on whole, once.
        EXPECT_EQ(calls, format == ImageFormat::png ? refuseAfter : 1u);
        // The sink stopped part of the way, so what it holds must be the beginning of the file,
        // with no gap and nothing out of order.
        EXPECT_TRUE(bytes->startsWith(handed));
      }
    }
  }
}

TEST(ImageExporter, LossyFormatsFlattenOntoWhite) {
  TemporaryFolder folder;
  for (auto format : {ImageFormat::jpeg, ImageFormat::heic}) {
    auto path = saved(folder, encoded(halfTransparent(), format, 1.0), "flat." + std::string(toString(format)));
    auto loaded = ImageExporter::load(path);
    ASSERT_TRUE(loaded);
    // The samples at x = 30 and x = 8 keep away from the edge at x = 20, where lossy coding mixes
    // the two colours.
    QColor clear = loaded->pixelColor(30, 10), red = loaded->pixelColor(8, 10);
    // Transparent premultiplied pixels are stored as zeros, so dropping the alpha without painting
    // onto white would give black here.
    EXPECT_TRUE(near(clear.red(), 255, 6) && near(clear.green(), 255, 6) && near(clear.blue(), 255, 6))
        << toString(format) << " " << clear.name().toStdString();
    EXPECT_TRUE(near(red.red(), 255, 12) && red.green() < 40) << toString(format) << " " << red.name().toStdString();
    EXPECT_FALSE(loaded->hasAlphaChannel());
  }
  auto png = ImageExporter::load(saved(folder, encoded(halfTransparent(), ImageFormat::png), "kept.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->pixelColor(30, 10).alpha(), 0);

  QImage opaque = coordinateImage(8, 8);
  auto same = ImageExporter::flattened(opaque);
  ASSERT_TRUE(same);
  // An opaque image has nothing to flatten, and the equal cache key shows that it comes back
  // sharing its pixels.
  EXPECT_EQ(same->cacheKey(), opaque.cacheKey());
}

TEST(ImageExporter, QualityIsClampedAndIgnoredByPng) {
  QImage image = coordinateImage(120, 90);
  // Quality is held between 0.1 and 1.0, so 0 must give the very bytes of 0.1, and 1.5 those of
  // 1.0.
  EXPECT_EQ(encoded(image, ImageFormat::jpeg, 0), encoded(image, ImageFormat::jpeg, 0.1));
  EXPECT_EQ(encoded(image, ImageFormat::jpeg, 1.5), encoded(image, ImageFormat::jpeg, 1.0));
  // Without this check an encoder that ignored quality altogether would pass the two above.
  EXPECT_NE(encoded(image, ImageFormat::jpeg, 0.3), encoded(image, ImageFormat::jpeg, 0.9));
  EXPECT_EQ(encoded(image, ImageFormat::png, 0), encoded(image, ImageFormat::png, 1.5));
}

TEST(ImageExporter, WriteNewNeverReplacesAndLeavesNoPartialFile) {
  TemporaryFolder folder;
  // Neither a nor b exists yet, so writeNew has to make both folders before it can write the file.
  auto nested = folder.path() / "a" / "b" / "shot.png";
  EXPECT_FALSE(ImageExporter::writeNew("first", nested).has_value());
  EXPECT_EQ(folderListing(nested.parent_path()), std::vector<std::string>{"shot.png"});

  auto error = ImageExporter::writeNew("second", nested);
  ASSERT_TRUE(error.has_value());
  ASSERT_TRUE(std::holds_alternative<ImagingError>(*error));
  EXPECT_EQ(ImageExporter::message(*error), "Couldn't save the file: File exists.");
  std::ifstream in(nested);
  std::string contents((std::istreambuf_iterator<char>(in)), {});
  // The error alone would not show that the old file survived, so its contents are read back as
  // well.
  EXPECT_EQ(contents, "first");
  EXPECT_EQ(folderListing(nested.parent_path()), std::vector<std::string>{"shot.png"});

  // A dangling link is taken too; nothing is written through it.
  auto link = folder.path() / "link.png";
  // A test that follows links would take this name for free, as its target does not exist, and an
  // ordinary create would then make target.png through the link.
  std::filesystem::create_symlink(folder.path() / "target.png", link);
  EXPECT_TRUE(ImageExporter::writeNew("x", link).has_value());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "target.png"));

  // A folder that cannot be made comes back as the system's error.
  std::ofstream(folder.path() / "file") << "x";
  auto folderError = ImageExporter::writeNew("x", folder.path() / "file" / "shot.png");
  ASSERT_TRUE(folderError.has_value());
  EXPECT_TRUE(std::holds_alternative<std::error_code>(*folderError));
}

TEST(ImageExporter, WriteStopsAtEncodingAndLoadRefusesNonImages) {
  TemporaryFolder folder;
  auto path = folder.path() / "empty.png";
  // The null image fails in the encoder, before the path is touched, which is why no file may
  // exist afterwards.
  auto error = ImageExporter::write(QImage(), path, ImageFormat::png, 1, 1);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(ImageExporter::message(*error), "Couldn't encode the image as PNG.");
  EXPECT_FALSE(std::filesystem::exists(path));

  // The name ends in .png but the contents are text, so the extension alone must not make it an
  // image.
  std::ofstream(folder.path() / "notes.png") << "not an image";
  EXPECT_FALSE(ImageExporter::load(folder.path() / "notes.png"));
  EXPECT_FALSE(ImageExporter::load(folder.path() / "missing.png"));
  EXPECT_EQ(ImagingError::emptyImage().message(), "The capture was empty.");
  EXPECT_EQ(ImagingError::encodeFailed("HEIC").message(), "Couldn't encode the image as HEIC.");
}

// Peak resident memory of this process in kB since the last reset.
long peakKilobytes() {
  // VmHWM is the highest resident size so far, which also catches memory that was taken and freed
  // again between two readings. The number starts after the six characters of the label, and stol
  // skips the blanks before it and stops at the unit.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

// What another program hands over by name may be a FIFO with no writer, a
// device or a sparse file of gigabytes behind an image's header: none of them
// blocks or is read, and a good image beside them still loads.
TEST(ImageExporter, LoadReadsOnlyRegularFilesOfAnImagesSize) {
  TemporaryFolder folder;
  const auto fifo = folder.path() / "x.png", sparse = folder.path() / "big.heic", device = folder.path() / "zero.png";
  // Opening a FIFO for reading waits until someone opens it for writing, and here nobody does.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The link leads to a device that never runs out of bytes, so load has to judge what the name
  // leads to, not the name.
  std::filesystem::create_symlink("/dev/zero", device);
  {
    std::ofstream out(sparse, std::ios::binary);
    // The literal is split because a hex escape takes in every hex digit that follows, and the f
    // of ftyp is one. The length is passed because the header contains zero bytes.
    out.write("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24);
  }
  // Growing the file leaves a hole, so it claims 2 GiB while taking up almost no disk space. The
  // cast comes before the shift because 2 << 30 does not fit in an int.
  std::filesystem::resize_file(sparse, std::uintmax_t(2) << 30);
  const auto good = saved(folder, encoded(coordinateImage(30, 20), ImageFormat::png), "good.png");

  // Writing 5 here makes Linux reset the peak to the current resident size. The temporary stream
  // closes at the end of the statement, so the reset has happened before the baseline is read on
  // the next line.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = peakKilobytes();
  for (const auto& path : {fifo, device, sparse}) {
    // Loading runs on its own thread so that a blocked open becomes a failure after 20 seconds
    // instead of hanging the test.
    auto loading = std::async(std::launch::async, [path] { return ImageExporter::load(path); });
    if (loading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << path << " blocked the load";
      // Lets the stuck open return, so the test can end.
      ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
      loading.wait();
      continue;
    }
    EXPECT_FALSE(loading.get()) << path;
    EXPECT_FALSE(ImageExporter::readFile(path)) << path;
  }
  // The allowance of 100 MB leaves room for ordinary work but is far below the 2 GiB that the
  // sparse file claims.
  EXPECT_LT(peakKilobytes() - before, 100 * 1024) << "kB: a file was read";
  auto loaded = ImageExporter::load(good);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->size(), QSize(30, 20));
}

// Each type the "can't open" alert names loads, TIFF and WebP through Qt's
// plugins, each file made by ImageMagick.
TEST(ImageExporter, EveryTypeTheOpenAlertNamesLoads) {
  TemporaryFolder folder;
  const auto source = saved(folder, encoded(coordinateImage(24, 16), ImageFormat::png), "source.png");
  for (const char* extension : {"png", "jpg", "tiff", "gif", "webp", "heic"}) {
    const auto made = folder.path() / (std::string("made.") + extension);
    // The HEIC file comes from the exporter itself, saved as h.heic and copied to the common name;
    // the other types are converted from source.png, with the output type taken from the
    // extension.
    if (std::string(extension) == "heic") {
      std::filesystem::copy_file(saved(folder, encoded(coordinateImage(24, 16), ImageFormat::heic), "h.heic"), made);
    } else {
      ProgramRun run = runProgram("/usr/bin/convert", {source.string(), made.string()});
      ASSERT_EQ(run.status, 0) << extension << ": " << run.err;
    }
    auto loaded = ImageExporter::load(made);
    ASSERT_TRUE(loaded) << extension;
    EXPECT_EQ(loaded->size(), QSize(24, 16)) << extension;
  }
}

// A JPEG whose EXIF orientation says "rotate 90° clockwise to show".
QByteArray rotatedJpeg(const QImage& stored) {
  QByteArray jpeg = std::get<QByteArray>(ImageExporter::encode(stored, ImageFormat::jpeg, 0.9, 1));
  QByteArray tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
  QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray segment("\xFF\xE1", 2);
  // The length is stored high byte first and counts its own two bytes but not the marker before
  // it: 6 + 26 = 32 bytes of data give 34.
  segment.append(static_cast<char>((app1.size() + 2) >> 8)).append(static_cast<char>((app1.size() + 2) & 0xff));
  // A JPEG opens with a two-byte start marker, so the new segment goes right behind it and the
  // rest of the file follows unchanged.
  return jpeg.left(2) + segment + app1 + jpeg.mid(2);
}

TEST(ImageExporter, OrientationIsAppliedOnLoad) {
  TemporaryFolder folder;
  QImage stored(80, 40, QImage::Format_RGB32);
  stored.fill(Qt::white);
  QPainter(&stored).fillRect(0, 0, 20, 40, Qt::black);  // black on the stored left edge
  auto path = saved(folder, rotatedJpeg(stored), "photo.jpg");
  auto loaded = ImageExporter::load(path);
  ASSERT_TRUE(loaded);
  // The stored image is 80×40, so swapped sides show that it was turned. The pixels below tell a
  // clockwise turn from the opposite one, which would put the black edge at the bottom.
  EXPECT_EQ(loaded->size(), QSize(40, 80));
  EXPECT_LT(qGray(loaded->pixel(20, 5)), 60);   // turned clockwise: now along the top
  EXPECT_GT(qGray(loaded->pixel(20, 70)), 200);

  auto thumb = ImageCompositing::thumbnail(path, 20);
  ASSERT_TRUE(thumb);
  // The thumbnail is made from the file, so it must apply the orientation too: 40×80 scaled to fit
  // 20 is 10×20, while the stored layout would give 20×10.
  EXPECT_EQ(thumb->size(), QSize(10, 20));
}

}  // namespace
}  // namespace pictrove
