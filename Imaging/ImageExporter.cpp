#include "Imaging/ImageExporter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include "Core/Rounding.h"
#include "Core/Uuid.h"
#include "Imaging/HeicCodec.h"
#include "Imaging/PngEncoder.h"

namespace pictrove::ImageExporter {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

std::error_code writeAll(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  std::size_t left = static_cast<std::size_t>(bytes.size());
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return lastError();
  return {};
}

// A new file with the bytes at `path`; fails when anything exists there.
std::error_code createWith(const std::filesystem::path& path, const QByteArray& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return lastError();
  std::error_code error = writeAll(fd, bytes);
  if (::close(fd) != 0 && !error) error = lastError();
  if (error) ::unlink(path.c_str());
  return error;
}

// Moves `from` to `to` unless something exists at `to`.
std::error_code moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return lastError();
  // File systems without the no-replace rename: a hard link fails on an
  // existing name just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return lastError();
  ::unlink(from.c_str());
  return {};
}

int qualityPercent(double quality) {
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
  if (out.isNull()) return std::nullopt;
  out.setColorSpace(image.colorSpace().isValid() ? image.colorSpace() : QColorSpace(QColorSpace::SRgb));
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.drawImage(0, 0, image);
  painter.end();
  return out;
}

std::variant<QByteArray, ImagingError> encode(const QImage& image, ImageFormat format, double quality, double scale) {
  const std::string name(info(format).title);
  const double dpi = 72 * std::max(scale, 1.0);
  if (image.isNull()) return ImagingError::encodeFailed(name);

  if (format == ImageFormat::png) {
    auto bytes = PngEncoder::encode(image, dpi);
    if (!bytes) return ImagingError::encodeFailed(name);
    return *bytes;
  }

  QImage opaque = flattened(image).value_or(image);
  if (format == ImageFormat::heic) {
    auto bytes = HeicCodec::encode(opaque, qualityPercent(quality), dpi);
    if (!bytes) return ImagingError::encodeFailed(name);
    return *bytes;
  }

  const int perMetre = static_cast<int>(std::lround(dpi / 0.0254));
  opaque.setDotsPerMeterX(perMetre);
  opaque.setDotsPerMeterY(perMetre);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(qualityPercent(quality));
  if (!writer.write(opaque) || bytes.isEmpty()) return ImagingError::encodeFailed(name);
  return bytes;
}

std::optional<WriteError> writeNew(const QByteArray& bytes, const std::filesystem::path& path) {
  std::error_code folderError;
  std::filesystem::create_directories(path.parent_path().empty() ? "." : path.parent_path(), folderError);
  if (folderError) return WriteError{folderError};

  auto failed = [](std::error_code e) { return WriteError{ImagingError::writeFailed(e.message())}; };
  // Refuse early so that nothing is written for a name that is taken.
  struct stat existing;
  if (::lstat(path.c_str(), &existing) == 0) return failed(std::make_error_code(std::errc::file_exists));

  auto temporary = path.parent_path() / ("." + path.filename().string() + "." + Uuid::random().string() + ".part");
  if (auto error = createWith(temporary, bytes)) return failed(error);
  if (auto error = moveWithoutReplacing(temporary, path)) {
    ::unlink(temporary.c_str());
    return failed(error);
  }
  return std::nullopt;
}

std::optional<WriteError> write(const QImage& image, const std::filesystem::path& path, ImageFormat format,
                                double quality, double scale) {
  auto encoded = encode(image, format, quality, scale);
  if (auto* error = std::get_if<ImagingError>(&encoded)) return WriteError{*error};
  return writeNew(std::get<QByteArray>(encoded), path);
}

std::optional<QImage> load(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  if (HeicCodec::looksLikeHeif(file.peek(64))) return HeicCodec::decode(file.readAll());
  QImageReader reader(&file);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image;
}

}  // namespace pictrove::ImageExporter
