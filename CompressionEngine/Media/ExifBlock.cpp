/*
 * Finds the Exif block inside a JPEG or PNG, reads values from its directories and edits it in
 * place. extract cuts the block out of the file's bytes, and parse checks the header and fixes the
 * byte order that u16, u32 and put16 rely on. Lookups go from offsetOf to entries to find, and
 * entries passes on only values that lie inside the block, which lets the readers above it skip
 * further bounds checks.
 */
#include "CompressionEngine/Media/ExifBlock.h"

#include <algorithm>
#include <cstring>

namespace pictrove::engine {

namespace {

constexpr std::uint16_t exifPointer = 0x8769;
constexpr std::uint16_t gpsPointer = 0x8825;
constexpr std::uint16_t orientationTag = 0x0112;
// Real directories hold a few dozen entries; more is a damaged block.
constexpr std::uint16_t mostEntries = 1000;

// Bytes per element for a TIFF field type; 0 marks an unknown type, whose entries are skipped.
std::size_t typeSize(std::uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

}  // namespace

std::optional<ExifBlock> ExifBlock::parse(std::string bytes) {
  if (bytes.size() < 8) return std::nullopt;
  ExifBlock block(std::move(bytes));
  // The explicit length 4 matters because both marks contain a NUL byte, where a plain C string
  // would end.
  if (block.bytes_.compare(0, 4, "II*\0", 4) == 0)
    block.bigEndian_ = false;
  else if (block.bytes_.compare(0, 4, "MM\0*", 4) == 0)
    block.bigEndian_ = true;
  else
    return std::nullopt;
  auto first = block.u32(4);
  // Offsets below 8 would point into the header itself. The entry count at first_ is known to be
  // readable from here on, which removeLocation relies on when it reads that count.
  if (!first || *first < 8 || !block.u16(*first)) return std::nullopt;
  block.first_ = *first;
  return block;
}

std::optional<std::uint16_t> ExifBlock::u16(std::size_t at) const {
  // Written as a subtraction after the first test so that a huge offset can't wrap around and
  // pass.
  if (at > bytes_.size() || bytes_.size() - at < 2) return std::nullopt;
  auto b = [&](std::size_t i) { return std::uint16_t(static_cast<unsigned char>(bytes_[at + i])); };
  return bigEndian_ ? std::uint16_t(b(0) << 8 | b(1)) : std::uint16_t(b(1) << 8 | b(0));
}

std::optional<std::uint32_t> ExifBlock::u32(std::size_t at) const {
  // Built from two 16-bit reads, so it shares their bounds check. The little-endian bytes 08 00 00
  // 00 give low 8 and high 0, hence 8.
  auto high = u16(bigEndian_ ? at : at + 2), low = u16(bigEndian_ ? at + 2 : at);
  if (!high || !low) return std::nullopt;
  return std::uint32_t(*high) << 16 | *low;
}

// Writes in the block's own byte order; a position outside the block is ignored without notice.
void ExifBlock::put16(std::size_t at, std::uint16_t value) {
  if (at > bytes_.size() || bytes_.size() - at < 2) return;
  bytes_[at + (bigEndian_ ? 0 : 1)] = char(value >> 8);
  bytes_[at + (bigEndian_ ? 1 : 0)] = char(value & 0xff);
}

// Reads a directory as a 2-byte count followed by 12-byte entries: tag, type, element count, then
// a 4-byte value field. An entry that runs past the block ends the list, while one with an unknown
// type or a value outside the block is only skipped, so the result can be shorter than the stored
// count.
std::vector<ExifBlock::Entry> ExifBlock::entries(std::size_t directoryAt) const {
  std::vector<Entry> out;
  auto count = u16(directoryAt);
  if (!count || *count > mostEntries) return out;
  for (std::size_t i = 0; i < *count; ++i) {
    std::size_t at = directoryAt + 2 + i * 12;
    auto tag = u16(at), type = u16(at + 2);
    auto n = u32(at + 4);
    if (!tag || !type || !n || !u32(at + 8)) break;
    Entry e{at, *tag, *type, *n, at + 8, 0};
    std::size_t size = typeSize(e.type);
    if (size == 0 || e.count > bytes_.size()) continue;
    e.valueBytes = size * e.count;
    // Up to 4 bytes sit in the value field itself; longer values are stored elsewhere and the
    // field holds their offset. One element of type 3 takes 2 bytes and stays inline, while three
    // of type 5 take 24 and need the offset.
    if (e.valueBytes > 4) {
      std::uint32_t offset = *u32(at + 8);
      if (offset > bytes_.size() || bytes_.size() - offset < e.valueBytes) continue;
      e.valueAt = offset;
    }
    out.push_back(e);
  }
  return out;
}

// The image directory is the first one; the other two are reached through pointer entries in it. A
// pointer to the header or past the block is passed over.
std::optional<std::size_t> ExifBlock::offsetOf(Directory directory) const {
  if (directory == Directory::image) return first_;
  std::uint16_t pointer = directory == Directory::exif ? exifPointer : gpsPointer;
  for (const Entry& e : entries(first_))
    if (e.tag == pointer && e.count >= 1) {
      auto offset = e.type == 3 ? std::optional<std::uint32_t>(u16(e.valueAt).value_or(0)) : u32(e.valueAt);
      if (offset && *offset >= 8 && u16(*offset)) return *offset;
    }
  return std::nullopt;
}

// The first entry wins when a tag appears twice.
std::optional<ExifBlock::Entry> ExifBlock::find(Directory directory, std::uint16_t tag) const {
  auto at = offsetOf(directory);
  if (!at) return std::nullopt;
  for (const Entry& e : entries(*at))
    if (e.tag == tag) return e;
  return std::nullopt;
}

std::optional<std::string> ExifBlock::text(Directory directory, std::uint16_t tag) const {
  auto e = find(directory, tag);
  if (!e || (e->type != 2 && e->type != 7)) return std::nullopt;
  std::string value = bytes_.substr(e->valueAt, e->valueBytes);
  // The stored text may end in a NUL or padding, so it is cut at the first one.
  if (auto nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
  return value;
}

// Reads one element as a double. The unchecked dereferences hold because entries has already
// confirmed that all valueBytes lie inside the block and index is below the count.
std::optional<double> ExifBlock::valueAt(const Entry& e, std::uint32_t index) const {
  if (index >= e.count) return std::nullopt;
  std::size_t at = e.valueAt + index * typeSize(e.type);
  switch (e.type) {
    case 1: return double(static_cast<unsigned char>(bytes_[at]));
    case 3: return double(*u16(at));
    case 4: return double(*u32(at));
    case 9: return double(std::int32_t(*u32(at)));
    case 5:
    case 10: {
      // Types 5 and 10 are fractions of two 32-bit numbers, unsigned and signed: 1 and 50 give
      // 0.02. A zero denominator gives nothing.
      double num = e.type == 5 ? double(*u32(at)) : double(std::int32_t(*u32(at)));
      double den = e.type == 5 ? double(*u32(at + 4)) : double(std::int32_t(*u32(at + 4)));
      if (den == 0) return std::nullopt;
      return num / den;
    }
    default: return std::nullopt;
  }
}

std::optional<double> ExifBlock::number(Directory directory, std::uint16_t tag) const {
  auto e = find(directory, tag);
  if (!e) return std::nullopt;
  return valueAt(*e, 0);
}

// Reads at most 8 elements and stops at the first unreadable one instead of skipping it, so each
// number keeps its position.
std::vector<double> ExifBlock::numbers(Directory directory, std::uint16_t tag) const {
  std::vector<double> out;
  auto e = find(directory, tag);
  if (!e) return out;
  for (std::uint32_t i = 0; i < e->count && i < 8; ++i) {
    auto v = valueAt(*e, i);
    if (!v) break;
    out.push_back(*v);
  }
  return out;
}

std::optional<int> ExifBlock::orientation() const {
  auto value = number(Directory::image, orientationTag);
  // Exif defines orientations 1 to 8 only; other numbers count as absent.
  if (!value || *value < 1 || *value > 8) return std::nullopt;
  return int(*value);
}

void ExifBlock::resetOrientation() {
  // Overwrites the value where it stands, so no offset in the block moves. In Exif, 1 means
  // upright.
  if (auto e = find(Directory::image, orientationTag); e && e->type == 3) put16(e->valueAt, 1);
}

void ExifBlock::removeLocation() {
  // Must come first: the directory is found through the pointer entry that is dropped further
  // down.
  auto gps = offsetOf(Directory::gps);
  if (!gps) return;
  // Blank the directory's values and entries: the numbers must not stay in
  // the file even unlinked.
  std::vector<Entry> list = entries(*gps);
  // The positions come from the list copied before the first fill, so blanking one value can't
  // disturb the search for the next.
  for (const Entry& e : list)
    if (e.valueBytes > 4) std::fill_n(bytes_.begin() + std::ptrdiff_t(e.valueAt), e.valueBytes, '\0');
  std::size_t end = std::min(bytes_.size(), *gps + 2 + list.size() * 12 + 4);
  std::fill(bytes_.begin() + std::ptrdiff_t(*gps) + 2, bytes_.begin() + std::ptrdiff_t(end), '\0');
  // A reader that still reaches this directory finds no entries in it.
  put16(*gps, 0);
  // Drop the pointer entry from the first directory, moving the later
  // entries and the next-directory offset up by one entry.
  auto count = u16(first_);
  std::vector<Entry> image = entries(first_);
  for (const Entry& e : image) {
    if (e.tag != gpsPointer) continue;
    std::size_t tail = first_ + 2 + std::size_t(*count) * 12 + 4;
    if (tail > bytes_.size()) return;
    // With 5 entries and the pointer fourth, 16 bytes move up: the fifth entry and the 4-byte
    // next-directory offset. Data beyond tail stays put, so the offsets stored in the other
    // entries still hold.
    std::memmove(bytes_.data() + e.at, bytes_.data() + e.at + 12, tail - (e.at + 12));
    std::fill(bytes_.begin() + std::ptrdiff_t(tail) - 12, bytes_.begin() + std::ptrdiff_t(tail), '\0');
    put16(first_, std::uint16_t(*count - 1));
    return;
  }
}

// Returns the block from its byte-order mark on, as parse expects it, without checking its
// contents; a file that is neither JPEG nor PNG gives nothing.
std::optional<std::string> ExifBlock::extract(const std::string& file) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(file[i]); };
  // JPEG: segments after the start marker, up to the scan.
  if (file.size() > 4 && byte(0) == 0xFF && byte(1) == 0xD8) {
    std::size_t at = 2;
    while (at + 4 <= file.size() && byte(at) == 0xFF) {
      unsigned marker = byte(at + 1);
      if (marker == 0xDA || marker == 0xD9) break;
      // The length is big-endian and counts its own two bytes but not the marker, so less than 2
      // is invalid and the next segment starts at 2 + length.
      std::size_t length = std::size_t(byte(at + 2)) << 8 | byte(at + 3);
      if (length < 2 || at + 2 + length > file.size()) break;
      // The Exif prefix takes 6 bytes. For a length of 100 the segment holds 98 bytes of data, and
      // the block is the 92 after the prefix, starting at + 10.
      if (marker == 0xE1 && length >= 8 && file.compare(at + 4, 6, std::string("Exif\0\0", 6)) == 0)
        return file.substr(at + 10, length - 8);
      at += 2 + length;
    }
    return std::nullopt;
  }
  // PNG: chunks after the signature.
  if (file.size() > 8 && file.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0) {
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
      std::size_t length = std::size_t(byte(at)) << 24 | std::size_t(byte(at + 1)) << 16 |
                           std::size_t(byte(at + 2)) << 8 | byte(at + 3);
      // A chunk has 12 bytes besides its data: length, type and checksum. The loop condition
      // guarantees that those 12 are there, so the subtraction can't go below zero.
      if (length > file.size() - at - 12) break;
      std::string type = file.substr(at + 4, 4);
      // Unlike the JPEG segment, this chunk has no prefix, so its data is the block itself.
      if (type == "eXIf") return file.substr(at + 8, length);
      if (type == "IDAT" || type == "IEND") break;
      at += 12 + length;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace pictrove::engine
