#pragma once
// Encodes finished images as PNG, JPEG or HEIC, writes new files without ever
// replacing one, and loads image files.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include <QByteArray>
#include <QImage>

#include "Core/Base/NewFile.h"
#include "Core/Settings/ImageFormat.h"
#include "Imaging/ImagingError.h"

namespace pictrove::ImageExporter {

// Why a file was not written: the folder could not be made (the system's
// error as it came) or the file itself failed (writeFailed).
using WriteError = std::variant<std::error_code, ImagingError>;
std::string message(const WriteError& error);

// The file's bytes. `quality` (clamped to 0.1 … 1) applies to JPEG and HEIC
// only; `scale` sets the resolution, 72 dpi × max(scale, 1). JPEG and HEIC are
// flattened onto white.
std::variant<QByteArray, ImagingError> encode(const QImage& image, ImageFormat format, double quality, double scale);
// The same, handing the bytes to `sink` as they are made, as
// PngEncoder::encode does: a PNG's while the rest is compressed, the other
// formats' whole at the end.
using Sink = std::function<bool(const char* data, std::size_t size)>;
std::variant<QByteArray, ImagingError> encode(const QImage& image, ImageFormat format, double quality, double scale,
                                              const Sink& sink);

// Creates the folder if needed and writes a file that must not exist yet
// (Core/Base/NewFile), so a failed write never leaves a partial file under the
// target's name. The mode is taken less the umask.
std::optional<WriteError> writeNew(const QByteArray& bytes, const std::filesystem::path& path, unsigned mode = 0666,
                                   NewFile::FolderFlush flush = NewFile::FolderFlush::now);

// encode, then writeNew; the first error ends it.
std::optional<WriteError> write(const QImage& image, const std::filesystem::path& path, ImageFormat format,
                                double quality, double scale);

// The largest image file read. A file's size is known before a byte is read,
// so a huge or sparse file costs nothing.
inline constexpr std::size_t largestFile = std::size_t(256) << 20;

// The bytes of an image file: a regular file of at most largestFile bytes,
// opened without blocking (a FIFO or a device gives nothing at once).
std::optional<QByteArray> readFile(const std::filesystem::path& path);

// The largest image Pictrove makes (a scrolling capture, an agent's edit)
// is this many pixels on a side; every image up to it decodes, as Qt's own
// limit on an image's memory (128 MB unless raised) would refuse a tall
// scrolling capture.
inline constexpr std::uint64_t largestSide = 16384;
inline constexpr std::uint64_t largestImageBytes = largestSide * largestSide * 4;

// The first image of a file with its orientation applied, or nothing.
std::optional<QImage> load(const std::filesystem::path& path);
// The same of a file's bytes (readFile).
std::optional<QImage> decode(const QByteArray& bytes);

// The image with transparent areas painted onto white, or nothing when no
// bitmap can be made. An image without alpha comes back unchanged.
std::optional<QImage> flattened(const QImage& image);

}  // namespace pictrove::ImageExporter
