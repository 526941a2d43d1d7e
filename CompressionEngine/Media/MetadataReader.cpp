/*
 * Collects capture details and a place from a file's tags, leaving out whatever is missing. For a
 * photo, image() loads the whole file, finds the Exif block by one of two routes (HEIF or other
 * formats) and reads numbered tags from it. For a video, video() opens the container and looks its
 * tags up by name. Both hand dates and coordinates to MetadataParsing and return what they have so
 * far when a step finds nothing.
 */
#include "CompressionEngine/Media/MetadataReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "CompressionEngine/Core/MetadataParsing.h"
#include "CompressionEngine/Media/ExifBlock.h"
#include "CompressionEngine/Media/MediaInput.h"
#include "Imaging/HeicCodec.h"

namespace pictrove::engine::MetadataReader {

namespace {

using Dir = ExifBlock::Directory;

// Surrounding white space, line breaks and NULs go; an empty text is absent.
std::optional<std::string> cleaned(std::optional<std::string> text) {
  // For " abc" followed by a NUL, start stops at 1 and end at 4, which leaves "abc". A text of
  // nothing but blanks makes the two meet.
  if (!text) return std::nullopt;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; };
  std::size_t start = 0, end = text->size();
  while (start < end && blank((*text)[start])) ++start;
  while (end > start && blank((*text)[end - 1])) --end;
  if (start == end) return std::nullopt;
  return text->substr(start, end - start);
}

// Degrees, minutes and seconds as one number of degrees.
std::optional<double> degrees(const std::vector<double>& parts) {
  // The parts 48, 30 and 36 give 48 + 0.5 + 0.01 = 48.51. Missing minutes or seconds count as
  // zero, and the result carries no hemisphere; that goes to the parser as a separate text.
  if (parts.empty()) return std::nullopt;
  double value = parts[0];
  if (parts.size() > 1) value += parts[1] / 60;
  if (parts.size() > 2) value += parts[2] / 3600;
  return value;
}

std::optional<std::string> rawText(const ExifBlock& block, Dir dir, std::uint16_t tag) { return block.text(dir, tag); }

}  // namespace

MediaMetadata image(const std::filesystem::path& file, const TimeZone& zone) {
  MediaMetadata metadata;
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::ReadOnly)) return metadata;
  QByteArray bytes = f.readAll();
  std::optional<std::string> tiff;
  // The first 64 bytes decide the route. HEIF files skip the Qt reader below, so their colour
  // model and bit depth stay unset here.
  if (HeicCodec::looksLikeHeif(bytes.left(64))) {
    if (auto block = HeicCodec::exif(bytes)) tiff = std::string(block->constData(), std::size_t(block->size()));
  } else {
    tiff = ExifBlock::extract(std::string(bytes.constData(), std::size_t(bytes.size())));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage::Format format = reader.imageFormat();
    if (format != QImage::Format_Invalid) {
      QPixelFormat pixels = QImage::toPixelFormat(format);
      metadata.colorModel = pixels.colorModel() == QPixelFormat::Grayscale ? "Gray" : "RGB";
      // Guards the division below against a format that reports no channels.
      int channels = pixels.channelCount() > 0 ? pixels.channelCount() : 1;
      // 48 bits over 3 channels give 16, and 24 over 3 give 8; anything below 16 per channel is
      // reported as 8.
      metadata.bitDepth = pixels.bitsPerPixel() / channels >= 16 ? 16 : 8;
    }
  }
  auto block = tiff ? ExifBlock::parse(*tiff) : std::nullopt;
  // Without a readable block, the colour model and bit depth found above are still returned.
  if (!block) return metadata;

  CaptureDetails capture;
  if (auto taken = block->text(Dir::exif, 0x9003))
    capture.captureDate = MetadataParsing::exifDate(*taken, block->text(Dir::exif, 0x9011), zone);
  capture.cameraMake = cleaned(block->text(Dir::image, 0x010F));
  capture.cameraModel = cleaned(block->text(Dir::image, 0x0110));
  capture.lensModel = cleaned(block->text(Dir::exif, 0xA434));
  capture.software = cleaned(block->text(Dir::image, 0x0131));
  capture.focalLength = block->number(Dir::exif, 0x920A);
  capture.aperture = block->number(Dir::exif, 0x829D);
  capture.exposureSeconds = block->number(Dir::exif, 0x829A);
  if (auto iso = block->number(Dir::exif, 0x8827)) capture.iso = std::int64_t(*iso);
  // An unset `capture` therefore means that no detail was found, as opposed to a set one with
  // empty fields.
  if (!capture.isEmpty()) metadata.capture = capture;

  auto altitudeRef = block->number(Dir::gps, 5);
  // Each coordinate travels with its reference text, as the numbers alone don't tell the
  // hemisphere.
  metadata.place = MetadataParsing::gps(
      degrees(block->numbers(Dir::gps, 2)), rawText(*block, Dir::gps, 1), degrees(block->numbers(Dir::gps, 4)),
      rawText(*block, Dir::gps, 3), block->number(Dir::gps, 6),
      altitudeRef ? std::optional<std::int64_t>(std::int64_t(*altitudeRef)) : std::nullopt);
  return metadata;
}

MediaMetadata video(const std::filesystem::path& file) {
  MediaMetadata metadata;
  auto opened = MediaInput::open(file);
  if (!std::holds_alternative<MediaInput>(opened)) return metadata;
  // The dictionary belongs to the input inside `opened`, which has to stay alive while `lookup` is
  // in use.
  const AVDictionary* tags = std::get<MediaInput>(opened).format->metadata;
  // The first non-empty value among the keys, in order.
  auto lookup = [tags](std::initializer_list<const char*> keys) -> std::optional<std::string> {
    // A tag that is blank after cleaning counts as missing, so the next key gets its turn. Key
    // names must match in case.
    for (const char* key : keys)
      if (const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, AV_DICT_MATCH_CASE))
        if (auto text = cleaned(std::string(entry->value))) return text;
    return std::nullopt;
  };
  CaptureDetails capture;
  if (auto date = lookup({"com.apple.quicktime.creationdate", "creation_time"}))
    capture.captureDate = MetadataParsing::isoDate(*date);
  capture.cameraMake = lookup({"com.apple.quicktime.make", "make"});
  capture.cameraModel = lookup({"com.apple.quicktime.model", "model"});
  capture.lensModel = lookup({"com.apple.quicktime.camera.lens_model"});
  capture.software = lookup({"com.apple.quicktime.software", "encoder"});
  if (!capture.isEmpty()) metadata.capture = capture;
  if (auto location = lookup({"com.apple.quicktime.location.ISO6709", "location"}))
    metadata.place = MetadataParsing::iso6709(*location);
  return metadata;
}

}  // namespace pictrove::engine::MetadataReader
