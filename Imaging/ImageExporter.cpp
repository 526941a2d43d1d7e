/*
 * Turns images into file bytes and back. Saving runs from write through encode to writeNew, with
 * the whole file made in memory before the disk is touched; PNG has its own encoder, while JPEG
 * and HEIC share a path that first removes transparency. Loading runs from readFile to decode,
 * which picks the HEIF decoder or Qt's reader by the leading bytes, not by the file's extension.
 * What lasts between calls is the once-only raise of Qt's allocation limit, done before any
 * decoding.
 */
#include "Imaging/ImageExporter.h"

#include <cmath>
#include <mutex>

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include "Core/Base/NewFile.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/Rounding.h"
#include "Core/Base/SmallFile.h"
#include "Imaging/HeicCodec.h"
#include "Imaging/ImageCompositing.h"
#include "Imaging/PngEncoder.h"

namespace pictrove::ImageExporter {

namespace {

int qualityPercent(double quality) {
  // Clamping comes before scaling, so 0 gives 10 and 1.7 gives 100. Rounding matters as 0.29 * 100
  // falls just under 29 in binary and a plain cast would give 28.
  return static_cast<int>(Rounding::roundedInt(Rounding::clamped(quality, 0.1, 1.0) * 100));
}

}  // namespace

std::string message(const WriteError& error) {
  if (auto* e = std::get_if<ImagingError>(&error)) return e->message();
  return std::get<std::error_code>(error).message();
}

std::optional<QImage> flattened(const QImage& image) {
  if (!image.hasAlphaChannel()) return image;
  QImage out(image.size(), QImage::Format_RGB32);
  // A size of zero or a failed allocation both leave a null bitmap.
  if (out.isNull()) return std::nullopt;
  out.setColorSpace(ImageCompositing::workingColorSpace(image));
  // A new QImage holds uninitialised memory, and drawing blends over what is there:
  // half-transparent black comes out mid grey on this white.
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.drawImage(0, 0, image);
  painter.end();
  return out;
}

namespace {

// JPEG and HEIC, made whole.
std::variant<QByteArray, ImagingError> encodedWhole(const QImage& image, ImageFormat format, double quality,
                                                    double dpi, const std::string& name) {
  QImage opaque = flattened(image).value_or(image);
  if (format == ImageFormat::heic) {
    auto bytes = HeicCodec::encode(opaque, qualityPercent(quality), dpi);
    if (!bytes) return ImagingError::encodeFailed(name);
    return *bytes;
  }

  // Image resolution is stored per metre: 72 dpi gives 2834.6, so 2835, and 144 dpi gives 5669.
  const int perMetre = static_cast<int>(std::lround(dpi / 0.0254));
  // QImage shares its data implicitly, so setting this on the copy leaves the caller's image as it
  // was.
  opaque.setDotsPerMeterX(perMetre);
  opaque.setDotsPerMeterY(perMetre);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(qualityPercent(quality));
  writer.setOptimizedWrite(true);  // optimised Huffman tables: smaller at the same quality
  if (!writer.write(opaque) || bytes.isEmpty()) return ImagingError::encodeFailed(name);
  return bytes;
}

}  // namespace

std::variant<QByteArray, ImagingError> encode(const QImage& image, ImageFormat format, double quality, double scale) {
  return encode(image, format, quality, scale, {});
}

std::variant<QByteArray, ImagingError> encode(const QImage& image, ImageFormat format, double quality, double scale,
                                              const Sink& sink) {
  const std::string name(info(format).title);
  // A scale of 2 gives 144 dpi; 0.5 still gives 72.
  const double dpi = 72 * std::max(scale, 1.0);
  if (image.isNull()) return ImagingError::encodeFailed(name);

  if (format == ImageFormat::png) {
    auto bytes = PngEncoder::encode(image, dpi, sink);
    if (!bytes) return ImagingError::encodeFailed(name);
    return *bytes;
  }
  auto whole = encodedWhole(image, format, quality, dpi, name);
  // A failed encoding never reaches the sink. The test for an empty sink is needed because calling
  // an empty std::function throws, and the shorter overload passes one.
  if (auto* bytes = std::get_if<QByteArray>(&whole); bytes != nullptr && sink)
    sink(bytes->constData(), std::size_t(bytes->size()));
  return whole;
}

std::optional<WriteError> writeNew(const QByteArray& bytes, const std::filesystem::path& path, unsigned mode,
                                   NewFile::FolderFlush flush) {
  std::error_code folderError;
  // A bare file name has an empty parent path, which stands for the current folder.
  folderError = PrivateDirectory::makeMissing(path.parent_path().empty() ? "." : path.parent_path());
  if (folderError) return WriteError{folderError};

  if (auto error = NewFile::write(path, std::string_view(bytes.constData(), std::size_t(bytes.size())), mode, flush))
    return WriteError{ImagingError::writeFailed(error.message())};
  return std::nullopt;
}

std::optional<WriteError> write(const QImage& image, const std::filesystem::path& path, ImageFormat format,
                                double quality, double scale) {
  // Encoding ends before the path is used, so an image that can't be encoded creates neither
  // folder nor file.
  auto encoded = encode(image, format, quality, scale);
  if (auto* error = std::get_if<ImagingError>(&encoded)) return WriteError{*error};
  return writeNew(std::get<QByteArray>(encoded), path);
}

std::optional<QByteArray> readFile(const std::filesystem::path& path) {
  return SmallFile::readAs<QByteArray>(path, largestFile);
}

std::optional<QImage> load(const std::filesystem::path& path) {
  std::optional<QByteArray> bytes = readFile(path);
  if (!bytes) return std::nullopt;
  return decode(*bytes);
}

namespace {

// Qt's limit is one for the whole process, read by every reader (and by the
// HEIC decoder for its budget); it is raised, never lowered.
void allowLargestImages() {
  static std::once_flag once;
  std::call_once(once, [] {
    // 16384 * 16384 * 4 bytes is 2^30, so this is 1024; Qt counts its limit in megabytes.
    constexpr int megabytes = static_cast<int>(largestImageBytes >> 20);
    // Zero means no limit to Qt, so setting a number then would lower it.
    if (QImageReader::allocationLimit() > 0 && QImageReader::allocationLimit() < megabytes)
      QImageReader::setAllocationLimit(megabytes);
  });
}

}  // namespace

std::optional<QImage> decode(const QByteArray& bytes) {
  // Must come before either decoder runs, as both read the limit.
  allowLargestImages();
  if (HeicCodec::looksLikeHeif(bytes.left(64))) return HeicCodec::decode(bytes);
  QBuffer file;
  file.setData(bytes);
  file.open(QIODevice::ReadOnly);
  QImageReader reader(&file);
  // Qt leaves the orientation unapplied unless asked.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image;
}

}  // namespace pictrove::ImageExporter
