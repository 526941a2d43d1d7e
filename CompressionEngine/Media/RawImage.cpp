/*
 * Reads camera raw files with LibRaw in two depths. size() needs just the opened file's header,
 * while develop() goes on to unpack and process the pixels. Both start from opened(), which turns
 * away files without usable dimensions, so later code can rely on a non-zero size.
 */
#include "CompressionEngine/Media/RawImage.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include <libraw/libraw.h>

#include "Core/Base/Unicode.h"

namespace pictrove::engine::RawImage {

namespace {

// Lower case and without the dot, the form hasRawName() brings an extension into before comparing.
constexpr std::array extensions{"3fr", "arw", "cr2", "cr3", "crw", "dcr", "dng", "erf", "iiq", "k25", "kdc",
                                "mef", "mos", "mrw", "nef", "nrw", "orf", "pef", "raf", "raw", "rw2", "rwl",
                                "sr2", "srf", "srw", "x3f"};

std::unique_ptr<LibRaw> opened(const std::filesystem::path& file) {
  auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
  // Parses the header and leaves the pixels packed; develop() asks for those with unpack().
  if (raw->open_file(file.c_str()) != LIBRAW_SUCCESS) return nullptr;
  if (raw->imgdata.sizes.width == 0 || raw->imgdata.sizes.height == 0) return nullptr;
  return raw;
}

// LibRaw's flip is 3 for a half turn and 5 or 6 for the quarter turns, so bit 4 is set just when
// the sides swap.
bool quarterTurned(const LibRaw& raw) { return (raw.imgdata.sizes.flip & 4) != 0; }

}  // namespace

bool hasRawName(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  // A path's extension includes its dot, so this rejects both an empty one and a lone ".".
  if (extension.size() < 2) return false;
  extension = Unicode::lowercased(extension.substr(1));
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

std::optional<QSize> size(const std::filesystem::path& file) {
  auto raw = opened(file);
  if (!raw) return std::nullopt;
  int width = raw->imgdata.sizes.width, height = raw->imgdata.sizes.height;
  if (quarterTurned(*raw)) std::swap(width, height);
  return QSize(width, height);
}

std::optional<QImage> develop(const std::filesystem::path& file, std::int64_t mostPixels) {
  auto raw = opened(file);
  // Checked on the header's size, before any pixel is unpacked.
  if (!raw || std::int64_t(raw->imgdata.sizes.raw_width) * raw->imgdata.sizes.raw_height > mostPixels ||
      std::int64_t(raw->imgdata.sizes.width) * raw->imgdata.sizes.height > mostPixels)
    return std::nullopt;
  raw->imgdata.params.use_camera_wb = 1;
  raw->imgdata.params.output_bps = 8;
  raw->imgdata.params.output_color = 1;  // sRGB
  if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS) return std::nullopt;
  int status = LIBRAW_SUCCESS;
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> developed(
      raw->dcraw_make_mem_image(&status), LibRaw::dcraw_clear_mem);
  // The wrapping below reads three bytes per pixel, so any other layout has to stop here.
  if (!developed || status != LIBRAW_SUCCESS || developed->type != LIBRAW_IMAGE_BITMAP || developed->colors != 3 ||
      developed->bits != 8)
    return std::nullopt;
  // The developed picture is already upright; rows are packed RGB.
  QImage image(developed->data, developed->width, developed->height, developed->width * 3, QImage::Format_RGB888);
  // `image` merely borrows the developed buffer. The conversion makes a copy of its own before
  // that buffer is freed on return.
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace pictrove::engine::RawImage
