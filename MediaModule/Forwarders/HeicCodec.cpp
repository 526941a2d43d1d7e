// The application's HeicCodec: the module's, loaded on first use.

#include "Imaging/HeicCodec.h"

#include "MediaModule/MediaModule.h"

namespace pictrove::HeicCodec {

std::optional<QByteArray> encode(const QImage& image, int quality, double dpi, const QByteArray& exif) {
  auto* module = MediaModule::media();
  return module ? module->heicEncode(image, quality, dpi, exif) : std::nullopt;
}

std::optional<QSize> size(const QByteArray& bytes) {
  auto* module = MediaModule::media();
  return module ? module->heicSize(bytes) : std::nullopt;
}

std::optional<QByteArray> exif(const QByteArray& bytes) {
  auto* module = MediaModule::media();
  return module ? module->heicExif(bytes) : std::nullopt;
}

bool looksLikeHeif(const QByteArray& head) {
  // A HEIF file opens with its "ftyp" box. Every image loaded asks this
  // first: a PNG or a JPEG must not bring in the media libraries for it.
  if (head.size() >= 8 && head.mid(4, 4) != "ftyp") return false;
  auto* module = MediaModule::media();
  return module && module->looksLikeHeif(head);
}

std::optional<QImage> decode(const QByteArray& bytes) {
  auto* module = MediaModule::media();
  return module ? module->heicDecode(bytes) : std::nullopt;
}

}  // namespace pictrove::HeicCodec
