/*
 * Decodes a binary property list held in memory into one PropertyList tree. The trailer at the end
 * of the data gives the field sizes, the object count, the top object and the place of the offset
 * table; document() checks these before anything else relies on them. From the top object,
 * object() looks up a reference and objectAt() decodes what it finds, calling object() again for
 * the members of containers. Both share the counters and cycle marks of one Reader, and a failure
 * anywhere below makes the whole parse return nullopt.
 */
#include "Core/Import/PropertyListBinary.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Core/Base/Unicode.h"

namespace pictrove::PropertyListBinary {
namespace {

// Bounds the recursion between object() and objectAt(), and so the stack used; the top object has
// depth 0.
constexpr int deepestNesting = 512;
constexpr std::uint64_t mostObjects = 1'000'000;
// What the values made may take in memory. A shared object is copied at each
// reference, so a small file can otherwise expand to gigabytes.
constexpr std::uint64_t mostBytes = 64ull << 20;
constexpr std::size_t headerSize = 8;
constexpr std::size_t trailerSize = 32;

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

  std::optional<PropertyList> document() {
    // With at least 40 bytes present, the subtraction can't wrap and each trailer field read below
    // lies inside the data.
    if (data_.size() < headerSize + trailerSize) return std::nullopt;
    std::size_t trailer = data_.size() - trailerSize;
    offsetSize_ = data_[trailer + 6];
    refSize_ = data_[trailer + 7];
    objectCount_ = bigEndian(trailer + 8, 8);
    std::uint64_t top = bigEndian(trailer + 16, 8);
    offsetTable_ = bigEndian(trailer + 24, 8);
    // A size of 0 would divide by zero further down, and more than 8 bytes wouldn't fit the 64-bit
    // result of bigEndian().
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return std::nullopt;
    if (objectCount_ == 0 || top >= objectCount_) return std::nullopt;
    if (offsetTable_ < headerSize || offsetTable_ > trailer) return std::nullopt;
    // Dividing instead of multiplying keeps a huge count from wrapping. After this check every
    // entry of the offset table lies before the trailer, and the vector below is bounded by the
    // size of the data.
    if (objectCount_ > (trailer - offsetTable_) / offsetSize_) return std::nullopt;
    inProgress_.assign(objectCount_, false);
    return object(top, 0);
  }

 private:
  std::span<const std::uint8_t> data_;
  unsigned offsetSize_ = 0, refSize_ = 0;
  std::uint64_t objectCount_ = 0, offsetTable_ = 0;
  // One mark per object, set while that object is being decoded.
  std::vector<bool> inProgress_;
  // Counts references followed, not distinct objects, so an object shared by ten arrays counts ten
  // times.
  std::uint64_t made_ = 0;
  std::uint64_t bytes_ = 0;

  // Counts `size` more bytes made; false once past the cap.
  bool spend(std::uint64_t size) {
    // The clamp keeps a huge size from wrapping the sum back under the cap, while still being
    // enough to exceed it.
    bytes_ += std::min(size, mostBytes + 1);
    return bytes_ <= mostBytes;
  }

  // The caller has checked that [at, at + size) lies inside the data.
  std::uint64_t bigEndian(std::size_t at, unsigned size) const {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i) v = (v << 8) | data_[at + i];
    return v;
  }

  // Whether `size` bytes from `at` lie before the offset table.
  bool fits(std::uint64_t at, std::uint64_t size) const { return at <= offsetTable_ && size <= offsetTable_ - at; }

  // The length of an array, dictionary, string or data object: the low four
  // bits of its marker, or an integer object after it when those are 0xF.
  bool length(std::uint64_t& at, std::uint8_t marker, std::uint64_t& count) const {
    // On success `at` is left at the first byte of the contents. For the bytes 5F 10 14 the low
    // bits are 0xF, the integer after them takes one byte, the count is 20 and `at` moves on by 2.
    count = marker & 0x0F;
    if (count != 0x0F) return true;
    if (!fits(at, 1)) return false;
    std::uint8_t intMarker = data_[at];
    if ((intMarker & 0xF0) != 0x10) return false;
    unsigned size = 1u << (intMarker & 0x0F);
    if (size > 8 || !fits(at + 1, size)) return false;
    count = bigEndian(at + 1, size);
    at += 1 + size;
    return true;
  }

  std::optional<PropertyList> object(std::uint64_t ref, int depth) {
    if (ref >= objectCount_ || depth > deepestNesting || ++made_ > mostObjects) return std::nullopt;
    if (!spend(sizeof(PropertyList))) return std::nullopt;
    if (inProgress_[ref]) return std::nullopt;  // a reference cycle
    // With two-byte offsets and the table at 100, reference 3 is read from bytes 106 and 107.
    std::uint64_t at = bigEndian(offsetTable_ + ref * offsetSize_, offsetSize_);
    if (at < headerSize || !fits(at, 1)) return std::nullopt;
    // Only an object that contains itself finds its mark set. The mark is cleared afterwards, so
    // that a second, separate reference to the same object decodes it again.
    inProgress_[ref] = true;
    auto result = objectAt(at, depth);
    inProgress_[ref] = false;
    return result;
  }

  std::optional<PropertyList> objectAt(std::uint64_t at, int depth) {
    // object() has checked that the marker byte is there. Its high four bits choose the type, and
    // the low four hold a size, a length or a fixed value.
    std::uint8_t marker = data_[at++];
    std::uint8_t low = marker & 0x0F;
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08 || marker == 0x09) return PropertyList(marker == 0x09);
        return std::nullopt;
      case 0x1: {
        // 1, 2 and 4 bytes are unsigned, 8 signed; of 16 the low 8 bytes.
        if (low > 4) return std::nullopt;
        // The size is a power of two: marker 0x12 is followed by 4 bytes. A single byte FF reads
        // as 255, but eight of them read as -1.
        unsigned size = 1u << low;
        if (!fits(at, size)) return std::nullopt;
        std::uint64_t v = bigEndian(at + (size == 16 ? 8 : 0), size == 16 ? 8 : size);
        return PropertyList(static_cast<std::int64_t>(v));
      }
      case 0x2: {
        if (low != 2 && low != 3) return std::nullopt;
        unsigned size = 1u << low;
        if (!fits(at, size)) return std::nullopt;
        std::uint64_t bits = bigEndian(at, size);
        if (size == 4) return PropertyList(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits))));
        return PropertyList(std::bit_cast<double>(bits));
      }
      case 0x3: {
        if (marker != 0x33 || !fits(at, 8)) return std::nullopt;
        return PropertyList(Date::fromReferenceSeconds(std::bit_cast<double>(bigEndian(at, 8))));
      }
      case 0x4: {
        std::uint64_t count = 0;
        if (!length(at, marker, count) || !fits(at, count) || !spend(count)) return std::nullopt;
        return PropertyList(PropertyList::Data(data_.begin() + static_cast<std::ptrdiff_t>(at),
                                               data_.begin() + static_cast<std::ptrdiff_t>(at + count)));
      }
      case 0x5: {
        std::uint64_t count = 0;
        if (!length(at, marker, count) || !fits(at, count) || !spend(count)) return std::nullopt;
        std::string text(reinterpret_cast<const char*>(data_.data() + at), count);
        if (!Unicode::isValidUtf8(text)) {
          if (!spend(count * 2)) return std::nullopt;  // each bad byte becomes three
          text = Unicode::validUtf8(text);
        }
        return PropertyList(std::move(text));
      }
      case 0x6: {
        std::uint64_t count = 0;
        // Up to three bytes of UTF-8 for each unit.
        if (!length(at, marker, count) || count > offsetTable_ / 2 || !fits(at, count * 2) || !spend(count * 3))
          return std::nullopt;
        return PropertyList(utf16(at, count));
      }
      case 0x8: {
        // The low bits hold one less than the number of bytes, so marker 0x81 has a two-byte
        // index.
        if (!fits(at, low + 1u)) return std::nullopt;
        return PropertyList(PropertyList::Uid{bigEndian(at, low + 1u)});
      }
      case 0xA:
      case 0xC: {  // arrays, and sets read as arrays
        std::uint64_t count = 0;
        // The division comes first so that the product passed to fits() can't wrap.
        if (!length(at, marker, count) || count > offsetTable_ / refSize_ || !fits(at, count * refSize_))
          return std::nullopt;
        PropertyList::Array items;
        items.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
          auto item = object(bigEndian(at + i * refSize_, refSize_), depth + 1);
          // One bad member fails the whole list, unlike in JSON, where it is left out.
          if (!item) return std::nullopt;
          items.push_back(std::move(*item));
        }
        return PropertyList(std::move(items));
      }
      case 0xD: {
        std::uint64_t count = 0;
        if (!length(at, marker, count) || count > offsetTable_ / (2 * refSize_) || !fits(at, count * 2 * refSize_))
          return std::nullopt;
        PropertyList::Dictionary entries;
        for (std::uint64_t i = 0; i < count; ++i) {
          // All key references come before all value references. With three entries and one-byte
          // references, the keys are at offsets 0 to 2 and their values at 3 to 5.
          auto key = object(bigEndian(at + i * refSize_, refSize_), depth + 1);
          if (!key || !key->as<std::string>()) return std::nullopt;
          auto item = object(bigEndian(at + (count + i) * refSize_, refSize_), depth + 1);
          if (!item) return std::nullopt;
          // When a key occurs twice, the later value wins.
          entries.insert_or_assign(*key->as<std::string>(), std::move(*item));
        }
        return PropertyList(std::move(entries));
      }
      default: return std::nullopt;
    }
  }

  // Big-endian UTF-16; a lone surrogate reads as U+FFFD.
  std::string utf16(std::uint64_t at, std::uint64_t count) const {
    std::u32string chars;
    chars.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
      char32_t unit = static_cast<char32_t>(bigEndian(at + 2 * i, 2));
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
        char32_t next = static_cast<char32_t>(bigEndian(at + 2 * (i + 1), 2));
        if (next >= 0xDC00 && next <= 0xDFFF) {
          // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
          // The extra step of `i` then passes over the second unit.
          chars.push_back(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
          ++i;
          continue;
        }
      }
      chars.push_back(unit >= 0xD800 && unit <= 0xDFFF ? U'\uFFFD' : unit);
    }
    return Unicode::toUtf8(chars);
  }
};

}  // namespace

std::optional<PropertyList> parse(std::span<const std::uint8_t> data) { return Reader(data).document(); }

}  // namespace pictrove::PropertyListBinary
