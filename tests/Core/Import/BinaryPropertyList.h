#pragma once
// Binary property lists laid out by hand for tests.
#include <cstdint>
#include <string_view>
#include <vector>

namespace pictrove {

using Bytes = std::vector<std::uint8_t>;

// Lays out binary property lists by hand: each object is its raw encoding,
// references are one byte, offsets two.
struct BinaryList {
  std::vector<Bytes> objects;

  std::uint8_t add(Bytes encoded) {
    objects.push_back(std::move(encoded));
    return static_cast<std::uint8_t>(objects.size() - 1);
  }
  std::uint8_t integer(std::uint8_t v) { return add({0x10, v}); }
  std::uint8_t ascii(std::string_view s) {
    Bytes b = marker(0x50, s.size());
    b.insert(b.end(), s.begin(), s.end());
    return add(b);
  }
  std::uint8_t data(const Bytes& bytes) {
    Bytes b = marker(0x40, bytes.size());
    b.insert(b.end(), bytes.begin(), bytes.end());
    return add(b);
  }
  // A length of 15 or more follows the marker as an integer object.
  static Bytes marker(std::uint8_t kind, std::size_t length) {
    if (length < 15) return {static_cast<std::uint8_t>(kind | length)};
    return {static_cast<std::uint8_t>(kind | 0x0F), 0x11, static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length)};
  }
  std::uint8_t collection(std::uint8_t marker, const Bytes& refs) {
    Bytes b = BinaryList::marker(marker, marker == 0xD0 ? refs.size() / 2 : refs.size());
    b.insert(b.end(), refs.begin(), refs.end());
    return add(b);
  }
  std::uint8_t array(const Bytes& refs) { return collection(0xA0, refs); }
  // Keys first, then values, as the format lays them out.
  std::uint8_t dict(const Bytes& keys, const Bytes& values) {
    Bytes refs = keys;
    refs.insert(refs.end(), values.begin(), values.end());
    return collection(0xD0, refs);
  }

  Bytes build(std::uint8_t top) const {
    Bytes out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint16_t> offsets;
    for (const auto& o : objects) {
      offsets.push_back(static_cast<std::uint16_t>(out.size()));
      out.insert(out.end(), o.begin(), o.end());
    }
    std::uint64_t table = out.size();
    for (auto offset : offsets) {
      out.push_back(static_cast<std::uint8_t>(offset >> 8));
      out.push_back(static_cast<std::uint8_t>(offset));
    }
    Bytes trailer(32, 0);
    trailer[6] = 2;
    trailer[7] = 1;
    auto put64 = [&](int at, std::uint64_t v) {
      for (int i = 7; i >= 0; --i, v >>= 8) trailer[at + i] = static_cast<std::uint8_t>(v);
    };
    put64(8, objects.size());
    put64(16, top);
    put64(24, table);
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
  }
};

}  // namespace pictrove
