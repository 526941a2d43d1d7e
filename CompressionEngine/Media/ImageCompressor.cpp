/*
 * Inspects still images and writes compressed copies of them. Inspection reads the file and picks
 * a decoder by name or content, giving the InspectedImage that compress takes. compress decodes
 * the pixels once and passes them to encodeImage for each trial of a size search, then once more
 * for the chosen attempt. The EXIF block is prepared before the search, so trial sizes include it.
 * The copy is written only after the last encode has succeeded.
 */
#include "CompressionEngine/Media/ImageCompressor.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <zlib.h>

#include "Core/Base/AtomicFile.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/Unicode.h"
#include "CompressionEngine/Media/ExifBlock.h"
#include "CompressionEngine/Media/FileSize.h"
#include "CompressionEngine/Media/RawImage.h"
#include "CompressionEngine/Media/VideoCompressor.h"
#include "Imaging/HeicCodec.h"
#include "Imaging/ImageExporter.h"

namespace pictrove::engine {

namespace {

EngineFailure unreadableImage() { return EngineFailure(MediaError::of(MediaError::Code::unreadableImage)); }


// The size is tested first so that memcmp never reads past a short file.
bool starts(const QByteArray& bytes, const char* magic, int length) {
  return bytes.size() >= length && std::memcmp(bytes.constData(), magic, std::size_t(length)) == 0;
}

// The explicit length keeps zero bytes, which binary data contains.
std::string toStd(const QByteArray& bytes) { return std::string(bytes.constData(), std::size_t(bytes.size())); }

// The copy's EXIF: the source's, upright, without the location unless kept.
std::optional<std::string> carriedExif(const QByteArray& file, ImageSourceFormat format, bool keepLocation) {
  std::optional<std::string> tiff;
  if (format == ImageSourceFormat::heic) {
    if (auto block = HeicCodec::exif(file)) tiff = toStd(*block);
  } else {
    tiff = ExifBlock::extract(toStd(file));
  }
  // A block that can't be parsed is dropped rather than copied, because its orientation and
  // location could not be edited.
  if (!tiff) return std::nullopt;
  auto block = ExifBlock::parse(*tiff);
  if (!block) return std::nullopt;
  block->resetOrientation();
  if (!keepLocation) block->removeLocation();
  return block->bytes();
}

// Inserts an APP1 segment straight after the two-byte start-of-image marker. The segment length
// counts its own 2 bytes, the 6-byte "Exif" prefix and the TIFF data, but not the marker: 100 TIFF
// bytes give 108, written 00 6C. The field has 16 bits, so a block over 65527 bytes is left out
// and the JPEG is returned unchanged.
QByteArray withJpegExif(const QByteArray& jpeg, const std::string& tiff) {
  std::size_t length = tiff.size() + 8;
  if (length > 0xFFFF || jpeg.size() < 2) return jpeg;
  QByteArray segment;
  segment.append(char(0xFF)).append(char(0xE1)).append(char(length >> 8)).append(char(length & 0xFF));
  segment.append("Exif\0\0", 6).append(tiff.data(), qsizetype(tiff.size()));
  return jpeg.left(2) + segment + jpeg.mid(2);
}

// Inserts an eXIf chunk right after the header chunk, ahead of the image data. The 25 bytes of
// that header chunk are length 4, type 4, data 13 and checksum 4.
QByteArray withPngExif(const QByteArray& png, const std::string& tiff) {
  // After the signature and the 25-byte header chunk.
  constexpr int afterHeader = 8 + 25;
  if (png.size() < afterHeader) return png;
  QByteArray chunk;
  // PNG integers are big-endian: 300 is written 00 00 01 2C.
  auto put32 = [&chunk](quint32 v) {
    chunk.append(char(v >> 24)).append(char(v >> 16 & 0xFF)).append(char(v >> 8 & 0xFF)).append(char(v & 0xFF));
  };
  // The length counts the data alone, whereas the checksum below also covers the four type
  // letters. That is why body holds both.
  put32(quint32(tiff.size()));
  QByteArray body("eXIf");
  body.append(tiff.data(), qsizetype(tiff.size()));
  chunk.append(body);
  put32(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
  return png.left(afterHeader) + chunk + png.mid(afterHeader);
}

// Every pixel as it is, in a palette when 256 colours hold them all; PNG is
// promised lossless, so a palette that would change a pixel is never used.
std::optional<QImage> exactPalette(const QImage& image) {
  QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  // Maps each colour to its place in the colour table, in order of first appearance. Alpha is part
  // of the key, so two pixels differing only in alpha take two entries.
  QHash<QRgb, int> index;
  QList<QRgb> colours;
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (!index.contains(line[x])) {
        // The 257th distinct colour ends the scan at once, since an 8-bit index reaches only 0 to
        // 255.
        if (colours.size() == 256) return std::nullopt;
        index.insert(line[x], int(colours.size()));
        colours.push_back(line[x]);
      }
  }
  QImage indexed(argb.size(), QImage::Format_Indexed8);
  indexed.setColorTable(colours);
  // A second pass is needed because the first one may still find too many colours; by now every
  // pixel has an index.
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    uchar* out = indexed.scanLine(y);
    for (int x = 0; x < argb.width(); ++x) out[x] = uchar(index.value(line[x]));
  }
  return indexed;
}

// Scales the upright pixels to the attempt's long edge, encodes them in the given format and adds
// the EXIF block. It has no side effects on its inputs, so the search can call it repeatedly with
// different attempts.
Outcome<QByteArray> encodeImage(const QImage& upright, const ImageAttempt& attempt, ImageOutputFormat format,
                                std::int64_t fullLongEdge, const std::optional<std::string>& exif) {
  QImage image = upright;
  // Only ever shrinks. With a full edge of 4000 and an attempt of 1000 the scale is 0.25, so
  // 4000x3000 becomes 1000x750. A 4000x1 strip would round to height 0, hence the minimum of 1.
  if (attempt.longEdge < fullLongEdge) {
    double scale = double(attempt.longEdge) / double(std::max<std::int64_t>(fullLongEdge, 1));
    int w = std::max(1, int(std::lround(image.width() * scale)));
    int h = std::max(1, int(std::lround(image.height() * scale)));
    image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  auto failed = [format] {
    return EngineFailure(MediaError::encodingFailed("the " + std::string(title(format)) + " encoder failed."));
  };
  switch (format) {
    case ImageOutputFormat::jpeg: {
      auto bytes = ImageExporter::encode(image, ImageFormat::jpeg, attempt.quality, 1);
      if (!std::holds_alternative<QByteArray>(bytes)) return failed();
      return exif ? withJpegExif(std::get<QByteArray>(bytes), *exif) : std::get<QByteArray>(bytes);
    }
    case ImageOutputFormat::heic: {
      // The encoder takes whole percentages, so 0.834 becomes 83. It also embeds the EXIF block
      // itself, unlike the JPEG and PNG paths, which splice it in afterwards.
      auto bytes = HeicCodec::encode(image, int(std::lround(std::clamp(attempt.quality, 0.0, 1.0) * 100)), 72,
                                     exif ? QByteArray(exif->data(), qsizetype(exif->size())) : QByteArray());
      if (!bytes) return failed();
      return *bytes;
    }
    case ImageOutputFormat::png: {
      QByteArray bytes;
      // The attempt's quality plays no part for PNG; only its long edge changes the size. More
      // than 256 colours falls back to the ordinary encoder.
      if (auto indexed = exactPalette(image)) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(*indexed)) return failed();
      } else {
        auto encoded = ImageExporter::encode(image, ImageFormat::png, 1, 1);
        if (!std::holds_alternative<QByteArray>(encoded)) return failed();
        bytes = std::get<QByteArray>(encoded);
      }
      return exif ? withPngExif(bytes, *exif) : bytes;
    }
  }
  return failed();
}

}  // namespace

Outcome<InspectedImage> ImageInspector::inspect(const std::filesystem::path& file) {
  // Asked first so that a missing or inaccessible file reports the system's error instead of
  // unreadableImage.
  auto size = FileSize::of(file);
  if (auto* error = std::get_if<std::error_code>(&size)) return EngineFailure(*error);
  auto bytes = ImageExporter::readFile(file);
  if (!bytes || bytes->isEmpty()) return unreadableImage();

  InspectedImage inspected;
  inspected.url = file;
  ImageSourceInfo& info = inspected.info;
  info.fileBytes = std::get<std::int64_t>(size);
  // A raw name alone is not enough: if no size can be read, the file goes on to the content checks
  // below.
  std::optional<QSize> raw = RawImage::hasRawName(file) ? RawImage::size(file) : std::nullopt;
  if (raw) {
    info.format = ImageSourceFormat::raw;
    info.width = raw->width();
    info.height = raw->height();
    // Drops the leading dot, so ".dng" shows as "DNG".
    inspected.formatName = Unicode::uppercased(file.extension().string().substr(1));
  } else if (HeicCodec::looksLikeHeif(bytes->left(64))) {
    auto shown = HeicCodec::size(*bytes);
    if (!shown) return unreadableImage();
    info.format = ImageSourceFormat::heic;
    info.width = shown->width();
    info.height = shown->height();
    inspected.formatName = "HEIC";
  } else {
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the reader without decoding the pixels, so an image whose reader can't
    // tell its size is refused here.
    QSize stored = reader.size();
    if (!reader.canRead() || !stored.isValid() || stored.isEmpty()) return unreadableImage();
    info.width = stored.width();
    info.height = stored.height();
    QImage::Format pixels = reader.imageFormat();
    // A reader that does not know its pixel format counts as having no alpha.
    info.hasAlpha = pixels != QImage::Format_Invalid && QImage::toPixelFormat(pixels).alphaUsage() ==
                                                           QPixelFormat::UsesAlpha;
    if (starts(*bytes, "\xFF\xD8", 2)) {
      info.format = ImageSourceFormat::jpeg;
      inspected.formatName = "JPEG";
    } else if (starts(*bytes, "\x89PNG", 4)) {
      info.format = ImageSourceFormat::png;
      inspected.formatName = "PNG";
    } else {
      info.format = ImageSourceFormat::other;
      std::string name = reader.format().toUpper().toStdString();
      inspected.formatName = name.empty() ? "Image" : name;
    }
    // A quarter turn shows the stored picture on its side.
    if (auto tiff = ExifBlock::extract(toStd(*bytes)))
      if (auto block = ExifBlock::parse(*tiff); block && block->orientation().value_or(1) >= 5)
        std::swap(info.width, info.height);
  }
  // The limit is 2^28 pixels: 16384x16384 is exactly that and passes, one more row does not.
  if (info.width * info.height > ImageCompressor::mostPixels) return unreadableImage();
  return inspected;
}

Outcome<ImageCompressionResult> ImageCompressor::compress(const InspectedImage& image, const SizeGoal& goal,
                                                          ImageFormatChoice formatChoice, bool keepLocation,
                                                          const std::filesystem::path& folder,
                                                          const std::optional<std::string>& fileName,
                                                          const std::function<void(double)>& progress,
                                                          std::stop_token stop) {
  // Fixed before the name, because a derived name depends on the output format.
  ImageOutputFormat format = ImagePlanner::outputFormat(image.info, formatChoice);
  std::string name = fileName ? *fileName : OutputNaming::fileName(image.url.filename().string(), format);
  // Checked before anything is written: the name is joined to the folder.
  if (!VideoCompressor::isPlainFileName(name))
    return EngineFailure(MediaError::encodingFailed("the file name can't be used."));
  std::error_code error;
  error = PrivateDirectory::makeMissing(folder);
  if (error) return EngineFailure(error);
  // Repeated here because the InspectedImage comes from the caller, and the check must precede the
  // decode.
  if (image.info.width * image.info.height > mostPixels) return unreadableImage();
  auto bytes = ImageExporter::readFile(image.url);
  if (!bytes) return unreadableImage();
  // The one decode of this compression.
  bool raw = image.info.format == ImageSourceFormat::raw;
  auto upright = raw ? RawImage::develop(image.url, mostPixels) : ImageExporter::load(image.url);
  if (!upright) return unreadableImage();
  // Taken from the decoded pixels, not from the inspected size; every attempt's scale is relative
  // to it.
  std::int64_t fullLongEdge = std::max(upright->width(), upright->height());
  // A raw file's own tags describe the undeveloped sensor data; none travel.
  auto exif = raw ? std::nullopt : carriedExif(*bytes, image.info.format, keepLocation);

  ImageAttempt attempt;
  // A quality goal needs no trial encodes; its settings come straight from the planner.
  if (goal.kind == SizeGoal::Kind::quality) {
    attempt = ImagePlanner::qualityAttempt(image.info, goal.mode, format);
  } else {
    int trials = 0;
    // Encodes for real and reports the byte count, or a failure that ends the compression. The
    // references it captures are locals that outlive the search.
    ImagePlanner::Encode<EngineFailure> trial = [&](const ImageAttempt& a) -> std::variant<std::int64_t, EngineFailure> {
      if (stop.stop_requested()) return EngineFailure::cancelled();
      ++trials;
      // Progress is a ninth per trial, capped: the first gives about 0.11, the ninth and later
      // 0.95. The full 1.0 is left for after the write.
      if (progress) progress(std::min(0.95, trials / 9.0));
      auto encoded = encodeImage(*upright, a, format, fullLongEdge, exif);
      if (auto* failure = std::get_if<EngineFailure>(&encoded)) return *failure;
      return std::int64_t(std::get<QByteArray>(encoded).size());
    };
    auto searched = ImagePlanner::search<EngineFailure>(fullLongEdge, goal.bytes, format, trial);
    if (auto* failure = std::get_if<EngineFailure>(&searched)) return *failure;
    attempt = std::get<ImageSearchResult>(searched).attempt;
  }
  // The last point at which a stop request is honoured, and the only one for a quality goal.
  if (stop.stop_requested()) return EngineFailure::cancelled();
  // Trials return only sizes, not bytes, so the winning attempt is encoded again.
  auto encoded = encodeImage(*upright, attempt, format, fullLongEdge, exif);
  if (auto* failure = std::get_if<EngineFailure>(&encoded)) return *failure;
  const QByteArray& data = std::get<QByteArray>(encoded);
  std::filesystem::path url = folder / name;
  if (auto written = AtomicFile::write(url, std::string_view(data.constData(), std::size_t(data.size()))))
    return EngineFailure(written);
  if (progress) progress(1.0);

  ImageCompressionResult result;
  result.url = url;
  result.bytes = data.size();
  result.format = format;
  std::int64_t sourceLongEdge = image.info.longEdge();
  // Reported dimensions are worked out from the inspected size: 4000x3000 with an attempt edge of
  // 1000 gives 1000x750. The min keeps an attempt larger than the source from reporting an
  // enlargement.
  double scale = double(std::min(sourceLongEdge, attempt.longEdge)) / double(std::max<std::int64_t>(sourceLongEdge, 1));
  result.width = std::max<std::int64_t>(1, std::llround(double(image.info.width) * scale));
  result.height = std::max<std::int64_t>(1, std::llround(double(image.info.height) * scale));
  result.attempt = attempt;
  // A copy over the limit has still been written; metLimit is then false, so callers must look at
  // it. Quality goals leave both fields empty.
  if (goal.kind == SizeGoal::Kind::maximumBytes) {
    result.maximumBytes = goal.bytes;
    result.metLimit = result.bytes <= goal.bytes;
  }
  return result;
}

}  // namespace pictrove::engine
