/*
 * Converts between QImage and HEIC bytes through libheif, carrying colour space, EXIF and
 * resolution across in both directions. Encoding copies the pixels into a libheif image, attaches
 * a colour description, compresses, adds an EXIF block and collects the written file in a byte
 * array. Reading parses the bytes into a context and works from the handle of the primary image;
 * decoding also checks the declared sizes against a memory budget before any pixel is decoded.
 * Each libheif object is held by a unique_ptr from the moment it is obtained, so every early
 * return releases what exists so far. Failures come back as an empty optional.
 */
#include "Imaging/HeicCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include <QColorSpace>
#include <QImageReader>
#include <libheif/heif.h>

#include "Imaging/HeifDerivedImages.h"

namespace pictrove::HeicCodec {

namespace {

// The once_flag lets concurrent first calls wait until the one heif_init has finished. The
// functions that create a context or check a file type call this first, so callers need no set-up
// of their own.
void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { heif_init(nullptr); });
}

// These deleters let unique_ptr own libheif's C objects, each of which has its own release
// function; plain delete would be wrong for them.
struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct ImageRelease {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct HandleRelease {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct EncoderRelease {
  void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
struct OptionsFree {
  void operator()(heif_encoding_options* o) const { heif_encoding_options_free(o); }
};
struct NclxFree {
  void operator()(heif_color_profile_nclx* n) const { heif_nclx_color_profile_free(n); }
};

bool ok(const heif_error& e) { return e.code == heif_error_Ok; }

// Writes the low byte first whatever the host's byte order, so 0x011A becomes 1A 01, matching the
// II mark that resolutionExif puts at the front.
void put16(QByteArray& out, quint16 v) { out.append(static_cast<char>(v & 0xff)).append(static_cast<char>(v >> 8)); }
void put32(QByteArray& out, quint32 v) {
  put16(out, static_cast<quint16>(v & 0xffff));
  put16(out, static_cast<quint16>(v >> 16));
}

// A little-endian TIFF block with XResolution, YResolution and the inch unit.
QByteArray resolutionExif(double dpi) {
  // The resolution is stored as a fraction in hundredths: 300 dpi becomes 30000/100, and 72.5 dpi
  // becomes 7250/100.
  const quint32 numerator = static_cast<quint32>(std::lround(dpi * 100)), denominator = 100;
  // The length is given because the fourth byte is a zero, at which a plain C string would end.
  QByteArray out("II*\0", 4);
  put32(out, 8);  // first directory
  put16(out, 3);  // entries
  // Offset of the first fraction, counted from the start of the block: header 8, entry count 2,
  // three entries of 12 and the next-directory link 4 make 50. The second fraction follows at 58
  // and the block ends at 66. Adding an entry changes the entry count and this sum together.
  const quint32 rationals = 8 + 2 + 3 * 12 + 4;
  put16(out, 0x011A), put16(out, 5), put32(out, 1), put32(out, rationals);      // XResolution
  put16(out, 0x011B), put16(out, 5), put32(out, 1), put32(out, rationals + 8);  // YResolution
  put16(out, 0x0128), put16(out, 3), put32(out, 1), put32(out, 2);              // ResolutionUnit: inch
  put32(out, 0);                                                                 // no next directory
  put32(out, numerator), put32(out, denominator);
  put32(out, numerator), put32(out, denominator);
  return out;
}

// XResolution in dots per inch from a TIFF block, when it says so.
std::optional<double> exifResolution(const QByteArray& tiff) {
  if (tiff.size() < 8) return std::nullopt;
  const bool little = tiff.startsWith("II");
  if (!little && !tiff.startsWith("MM")) return std::nullopt;
  // Every read from the block goes through this bounds check, u32 included, so offsets taken from
  // the file can point anywhere without reading outside the buffer.
  auto u16 = [&](qsizetype at) -> std::optional<quint32> {
    if (at < 0 || at + 2 > tiff.size()) return std::nullopt;
    auto b = reinterpret_cast<const unsigned char*>(tiff.constData() + at);
    return little ? (b[0] | b[1] << 8) : (b[0] << 8 | b[1]);
  };
  auto u32 = [&](qsizetype at) -> std::optional<quint32> {
    auto a = u16(at), b = u16(at + 2);
    if (!a || !b) return std::nullopt;
    return little ? (*a | *b << 16) : (*a << 16 | *b);
  };
  auto directory = u32(4);
  if (!directory) return std::nullopt;
  auto count = u16(*directory);
  if (!count) return std::nullopt;
  std::optional<double> resolution;
  // Inches hold when the block has no unit entry.
  quint32 unit = 2;
  for (quint32 i = 0; i < *count; ++i) {
    // Entries are 12 bytes each and follow the two-byte count: with the directory at 8, the first
    // is at 10 and the second at 22. A directory cut short gives no resolution at all, even if one
    // was already found.
    qsizetype entry = *directory + 2 + i * 12;
    auto tag = u16(entry);
    if (!tag) return std::nullopt;
    if (*tag == 0x011A) {
      auto offset = u32(entry + 8);
      if (!offset) return std::nullopt;
      auto n = u32(*offset), d = u32(*offset + 4);
      // A zero denominator or a fraction lying outside the block leaves the resolution unset,
      // while the loop goes on.
      if (n && d && *d != 0) resolution = static_cast<double>(*n) / *d;
    } else if (*tag == 0x0128) {
      // A 16-bit value fills the first two bytes of the four-byte value field in either byte
      // order, so it is read with u16; u32 would give a wrong number for big-endian blocks.
      if (auto v = u16(entry + 8)) unit = *v;
    }
  }
  // Applied after the loop because the unit entry may come after the resolution: 118.11 per
  // centimetre becomes 300 per inch.
  if (resolution && unit == 3) *resolution *= 2.54;  // centimetres
  return resolution;
}

// Receives the file from heif_context_write. It appends, so output arriving in several pieces ends
// up in order in the QByteArray passed as userdata.
heif_error collect(heif_context*, const void* data, size_t size, void* userdata) {
  static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
  return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

}  // namespace

// The pixel values are stored as they are, in the source's own colour space, and the file is
// labelled with that space instead of being converted. Any step that fails gives nothing, never a
// partial file.
std::optional<QByteArray> encode(const QImage& source, int quality, double dpi, const QByteArray& givenExif) {
  if (source.isNull()) return std::nullopt;
  initialiseOnce();
  const bool alpha = source.hasAlphaChannel();
  QImage image = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  if (image.isNull()) return std::nullopt;

  // Declared before the encoder, image and handle, and therefore destroyed after them.
  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  heif_encoder* rawEncoder = nullptr;
  if (!context || !ok(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder)))
    return std::nullopt;
  std::unique_ptr<heif_encoder, EncoderRelease> encoder(rawEncoder);
  heif_encoder_set_lossy_quality(encoder.get(), quality);

  heif_image* rawImage = nullptr;
  if (!ok(heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage)))
    return std::nullopt;
  std::unique_ptr<heif_image, ImageRelease> heifImage(rawImage);
  if (!ok(heif_image_add_plane(heifImage.get(), heif_channel_interleaved, image.width(), image.height(), 8)))
    return std::nullopt;
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(heifImage.get(), heif_channel_interleaved, &stride);
  if (!plane) return std::nullopt;
  // Only the pixel bytes of a row are copied, since the two sides pad rows differently: an RGB row
  // 5 pixels wide has 15 bytes of pixels but takes 16 in a QImage. Each side is therefore
  // addressed by its own row start.
  const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * (alpha ? 4 : 3);
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, image.constScanLine(y), rowBytes);

  QColorSpace space = source.colorSpace();
  // An image without a valid colour space takes the other branch and is labelled sRGB. A space
  // that yields no ICC profile fails the encoding, as the file would otherwise carry colours
  // without saying how to read them.
  if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
    QByteArray icc = space.iccProfile();
    if (icc.isEmpty() ||
        !ok(heif_image_set_raw_color_profile(heifImage.get(), "prof", icc.constData(), static_cast<size_t>(icc.size()))))
      return std::nullopt;
  } else {
    std::unique_ptr<heif_color_profile_nclx, NclxFree> nclx(heif_nclx_color_profile_alloc());
    if (!nclx) return std::nullopt;
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = 1;
    if (!ok(heif_image_set_nclx_color_profile(heifImage.get(), nclx.get()))) return std::nullopt;
  }

  std::unique_ptr<heif_encoding_options, OptionsFree> options(heif_encoding_options_alloc());
  heif_image_handle* rawHandle = nullptr;
  if (!ok(heif_context_encode_image(context.get(), heifImage.get(), encoder.get(), options.get(), &rawHandle)))
    return std::nullopt;
  std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
  // A given block replaces the generated one entirely, so dpi has no effect when givenExif is not
  // empty.
  QByteArray exif = givenExif.isEmpty() ? resolutionExif(dpi) : givenExif;
  if (!ok(heif_context_add_exif_metadata(context.get(), handle.get(), exif.constData(), static_cast<int>(exif.size()))))
    return std::nullopt;

  QByteArray out;
  heif_writer writer{1, collect};
  if (!ok(heif_context_write(context.get(), &writer, &out)) || out.isEmpty()) return std::nullopt;
  return out;
}

namespace {

// The context refers to the caller's bytes without copying them, so they must stay alive and
// unchanged for as long as the context is used. Null means the bytes could not be parsed.
std::unique_ptr<heif_context, ContextFree> readContext(const QByteArray& bytes) {
  initialiseOnce();
  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context || !ok(heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                                 static_cast<size_t>(bytes.size()), nullptr)))
    return nullptr;
  return context;
}

}  // namespace

// Answers from the file's structure alone, without decoding pixels, so it does not go through
// withinBudget.
std::optional<QSize> size(const QByteArray& bytes) {
  auto context = readContext(bytes);
  heif_image_handle* rawHandle = nullptr;
  if (!context || !ok(heif_context_get_primary_image_handle(context.get(), &rawHandle))) return std::nullopt;
  std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
  QSize size(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
  if (size.width() < 1 || size.height() < 1) return std::nullopt;
  return size;
}

std::optional<QByteArray> exif(const QByteArray& bytes) {
  auto context = readContext(bytes);
  heif_image_handle* rawHandle = nullptr;
  if (!context || !ok(heif_context_get_primary_image_handle(context.get(), &rawHandle))) return std::nullopt;
  std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
  heif_item_id id = 0;
  // There is room for one ID, so only the first Exif block is looked at.
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) != 1) return std::nullopt;
  std::size_t length = heif_image_handle_get_metadata_size(handle.get(), id);
  // Four bytes or fewer hold nothing beyond the offset field, and the subtraction below relies on
  // more than four. The upper bound, 16 MiB, is checked before the buffer is allocated.
  if (length <= 4 || length > (1u << 24)) return std::nullopt;
  QByteArray block(static_cast<qsizetype>(length), '\0');
  if (!ok(heif_image_handle_get_metadata(handle.get(), id, block.data()))) return std::nullopt;
  auto b = reinterpret_cast<const unsigned char*>(block.constData());
  // The block begins with a big-endian offset, counted from the end of that four-byte field, to
  // the TIFF header. In a block of 100 bytes an offset of 6 puts the header at byte 10, and
  // offsets from 96 up are refused.
  quint32 offset = quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
  if (offset >= static_cast<quint32>(block.size()) - 4) return std::nullopt;
  return block.mid(4 + offset);
}

// An uncertain answer from libheif counts as yes, so a true result does not promise that decode
// will succeed.
bool looksLikeHeif(const QByteArray& head) {
  initialiseOnce();
  auto result = heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), static_cast<int>(head.size()));
  return result == heif_filetype_yes_supported || result == heif_filetype_maybe;
}

namespace {

// Whether decoding stays within the memory the imaging library allows any
// other image: the primary image and every grid or overlay canvas the file
// declares, since the decoder allocates those canvases before reading a tile,
// and every picture the HEVC decoder is asked for, each and in all (tiles
// referenced many times, an alpha plane), since it sizes them from the
// parameter sets whatever 'ispe' says.
bool withinBudget(const QByteArray& bytes, const heif_image_handle* handle) {
  // Turns the limit from megabytes into pixels at four bytes each: 256 MB gives 67,108,864 pixels.
  // A limit of zero means unlimited in Qt, and then none of the checks below are made.
  const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024 / 4;
  if (limit <= 0) return true;
  auto fits = [&](QSize s) { return qint64(s.width()) * s.height() <= limit; };
  auto canvases = HeifDerivedImages::outputSizes(bytes);
  auto cost = HeifDerivedImages::decodeCost(bytes);
  // A file whose canvases or decoding cost cannot be worked out is refused, not waved through.
  if (!canvases || !cost) return false;
  const QSize primary(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
  // No coded picture is larger than the image it makes up, but for the
  // padding coding adds at its edges: a file that says otherwise costs
  // more memory than its own image, however large the limit.
  std::uint64_t largestOutput = std::uint64_t(primary.width() + 64) * std::uint64_t(primary.height() + 64);
  // With the allowance of 64 on each side, a 1920 × 1080 image permits a coded picture of up to
  // 1984 × 1144, or 2,269,696 pixels.
  for (const QSize& canvas : *canvases)
    largestOutput = std::max(largestOutput, std::uint64_t(canvas.width() + 64) * std::uint64_t(canvas.height() + 64));
  // The total over all coded pictures may reach twice the limit for a single one, which leaves
  // room for an alpha plane as large as the image itself.
  return std::all_of(canvases->begin(), canvases->end(), fits) && fits(primary) &&
         cost->largestPicture <= std::uint64_t(limit) && cost->largestPicture <= largestOutput &&
         cost->totalPixels <= 2 * std::uint64_t(limit);
}

}  // namespace

// Pixels decide success: a profile or EXIF block that cannot be read costs the image its colour
// space or resolution, but the image is still returned.
std::optional<QImage> decode(const QByteArray& bytes) {
  initialiseOnce();
  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context || !ok(heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                                 static_cast<size_t>(bytes.size()), nullptr)))
    return std::nullopt;
  heif_image_handle* rawHandle = nullptr;
  if (!ok(heif_context_get_primary_image_handle(context.get(), &rawHandle))) return std::nullopt;
  std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
  // Has to come before heif_decode_image, which is where the large allocations happen.
  if (!withinBudget(bytes, handle.get())) return std::nullopt;
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  heif_image* rawImage = nullptr;
  if (!ok(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)))
    return std::nullopt;
  std::unique_ptr<heif_image, ImageRelease> decoded(rawImage);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
  // The size is taken from the decoded image, so the copy below matches the plane that is really
  // there.
  int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
  int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
  if (!plane || width < 1 || height < 1) return std::nullopt;
  QImage image(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  if (image.isNull()) return std::nullopt;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * (alpha ? 4 : 3);
  for (int y = 0; y < height; ++y)
    std::memcpy(image.scanLine(y), plane + static_cast<std::ptrdiff_t>(y) * stride, rowBytes);

  auto profileType = heif_image_handle_get_color_profile_type(handle.get());
  // An embedded ICC profile is attached to the image and the pixels stay unconverted. If it cannot
  // be read, the image is left without a colour space.
  if (profileType == heif_color_profile_type_prof || profileType == heif_color_profile_type_rICC) {
    QByteArray icc(static_cast<qsizetype>(heif_image_handle_get_raw_color_profile_size(handle.get())), '\0');
    if (!icc.isEmpty() && ok(heif_image_handle_get_raw_color_profile(handle.get(), icc.data())))
      image.setColorSpace(QColorSpace::fromIccProfile(icc));
  } else {
    image.setColorSpace(QColorSpace::SRgb);
  }

  heif_item_id exifID = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &exifID, 1) == 1) {
    QByteArray exif(static_cast<qsizetype>(heif_image_handle_get_metadata_size(handle.get(), exifID)), '\0');
    // The block starts with the offset of its TIFF header.
    if (exif.size() > 4 && ok(heif_image_handle_get_metadata(handle.get(), exifID, exif.data()))) {
      auto b = reinterpret_cast<const unsigned char*>(exif.constData());
      quint32 offset = static_cast<quint32>(b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]);
      // The size test above guarantees more than four bytes, so this subtraction cannot wrap
      // around.
      if (offset < static_cast<quint32>(exif.size()) - 4)
        if (auto dpi = exifResolution(exif.mid(4 + offset))) {
          // Qt keeps resolution in dots per metre, and an inch is 0.0254 m: 300 dpi becomes 11811.
          // The horizontal value serves both axes, as exifResolution reads no other.
          int perMetre = static_cast<int>(std::lround(*dpi / 0.0254));
          image.setDotsPerMeterX(perMetre);
          image.setDotsPerMeterY(perMetre);
        }
    }
  }
  return image;
}

}  // namespace pictrove::HeicCodec
