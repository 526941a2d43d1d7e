#pragma once
// An EXIF block (the TIFF structure inside a photo) read with every offset
// checked against its size, so a broken or hostile block gives absent fields,
// never a read outside it. It can be carried into a new file with the
// orientation reset and the location taken out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pictrove::engine {

class ExifBlock {
 public:
  enum class Directory { image, exif, gps };

  // TIFF bytes beginning "II*\0" or "MM\0*"; nothing when the header or the
  // first directory is unreadable.
  static std::optional<ExifBlock> parse(std::string bytes);

  // The TIFF bytes inside a JPEG's APP1 segment, a PNG's eXIf chunk or a
  // HEIF file's Exif item; nothing when there are none.
  static std::optional<std::string> extract(const std::string& file);

  const std::string& bytes() const { return bytes_; }

  std::optional<std::string> text(Directory directory, std::uint16_t tag) const;
  // The first value of a numeric tag (rationals divided out).
  std::optional<double> number(Directory directory, std::uint16_t tag) const;
  // Up to the first eight values of a numeric tag.
  std::vector<double> numbers(Directory directory, std::uint16_t tag) const;
  std::optional<int> orientation() const;

  // Upright pixels are written: the copy must not turn them again.
  void resetOrientation();
  // Unlinks the GPS directory and blanks its bytes.
  void removeLocation();
  bool hasLocation() const { return offsetOf(Directory::gps).has_value(); }

 private:
  struct Entry {
    std::size_t at = 0;  // of the 12-byte entry
    std::uint16_t tag = 0, type = 0;
    std::uint32_t count = 0;
    std::size_t valueAt = 0;  // inline or out of line, checked
    std::size_t valueBytes = 0;
  };

  explicit ExifBlock(std::string bytes) : bytes_(std::move(bytes)) {}
  std::optional<std::uint16_t> u16(std::size_t at) const;
  std::optional<std::uint32_t> u32(std::size_t at) const;
  void put16(std::size_t at, std::uint16_t value);
  std::optional<std::size_t> offsetOf(Directory directory) const;
  std::vector<Entry> entries(std::size_t directoryAt) const;
  std::optional<Entry> find(Directory directory, std::uint16_t tag) const;
  std::optional<double> valueAt(const Entry& entry, std::uint32_t index) const;

  std::string bytes_;
  bool bigEndian_ = false;
  std::size_t first_ = 0;
};

}  // namespace pictrove::engine
