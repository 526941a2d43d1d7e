#include "Imaging/HeifDerivedImages.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>

namespace pictrove::HeifDerivedImages {

namespace {

// A bounds-checked big-endian reader over [at, end) of the file.
struct Reader {
  const QByteArray& bytes;
  std::uint64_t at, end;
  bool failed = false;

  std::uint64_t number(int width) {
    if (width == 0) return 0;
    if (failed || end - at < static_cast<std::uint64_t>(width)) {
      failed = true;
      return 0;
    }
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) value = value << 8 | static_cast<unsigned char>(bytes[static_cast<qsizetype>(at++)]);
    return value;
  }
  QByteArray fourCC() {
    std::uint64_t value = number(4);
    QByteArray code(4, '\0');
    for (int i = 0; i < 4; ++i) code[i] = static_cast<char>(value >> (24 - 8 * i));
    return code;
  }
};

struct Box {
  QByteArray type;
  std::uint64_t begin, end;  // the payload
};

// The boxes in [begin, end) up to the first that runs past the end, and
// whether one did.
std::pair<std::vector<Box>, bool> leadingBoxes(const QByteArray& bytes, std::uint64_t begin, std::uint64_t end) {
  std::vector<Box> boxes;
  while (begin < end) {
    Reader r{bytes, begin, end};
    std::uint64_t size = r.number(4);
    QByteArray type = r.fourCC();
    if (size == 1) size = r.number(8);
    else if (size == 0) size = end - begin;
    if (r.failed || size < r.at - begin || size > end - begin) return {boxes, true};
    boxes.push_back({type, r.at, begin + size});
    begin += size;
  }
  return {boxes, false};
}

// The boxes in [begin, end); nothing when one runs past the end.
std::optional<std::vector<Box>> children(const QByteArray& bytes, std::uint64_t begin, std::uint64_t end) {
  auto [boxes, cut] = leadingBoxes(bytes, begin, end);
  if (cut) return std::nullopt;
  return boxes;
}

const Box* find(const std::vector<Box>& boxes, const char* type) {
  auto it = std::find_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.type == type; });
  return it == boxes.end() ? nullptr : &*it;
}

struct Extent {
  std::uint64_t offset, length;
};
struct Location {
  int method = 0;
  std::vector<Extent> extents;
};

std::optional<std::map<std::uint32_t, Location>> locations(const QByteArray& bytes, const Box& iloc) {
  Reader r{bytes, iloc.begin, iloc.end};
  const int version = static_cast<int>(r.number(1));
  r.number(3);
  const int sizes = static_cast<int>(r.number(1)), moreSizes = static_cast<int>(r.number(1));
  const int offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = moreSizes >> 4;
  const int indexSize = version == 1 || version == 2 ? moreSizes & 15 : 0;
  for (int s : {offsetSize, lengthSize, baseSize, indexSize})
    if (s != 0 && s != 4 && s != 8) return std::nullopt;
  if (version > 2) return std::nullopt;
  std::map<std::uint32_t, Location> items;
  const std::uint64_t count = r.number(version < 2 ? 2 : 4);
  for (std::uint64_t i = 0; i < count && !r.failed; ++i) {
    auto id = static_cast<std::uint32_t>(r.number(version < 2 ? 2 : 4));
    Location location;
    if (version == 1 || version == 2) location.method = static_cast<int>(r.number(2) & 15);
    const bool external = r.number(2) != 0;
    const std::uint64_t base = r.number(baseSize);
    const std::uint64_t extents = r.number(2);
    for (std::uint64_t e = 0; e < extents && !r.failed; ++e) {
      r.number(indexSize);
      std::uint64_t offset = r.number(offsetSize);
      std::uint64_t length = r.number(lengthSize);
      location.extents.push_back({base + offset, length});
    }
    // Data in another file can't be checked; it's no data at all.
    if (external) location.method = -1;
    items[id] = std::move(location);
  }
  if (r.failed) return std::nullopt;
  return items;
}

// The first `wanted` bytes of an item's data, or fewer when it has fewer.
QByteArray itemData(const QByteArray& bytes, const Location& location, const Box* idat, std::uint64_t wanted) {
  std::uint64_t begin = 0, end = static_cast<std::uint64_t>(bytes.size());
  if (location.method == 1) {
    if (!idat) return {};
    begin = idat->begin, end = idat->end;
  } else if (location.method != 0) {
    return {};
  }
  QByteArray data;
  for (const auto& extent : location.extents) {
    if (extent.offset > end - begin) return {};
    std::uint64_t from = begin + extent.offset;
    std::uint64_t available = end - from;
    std::uint64_t length = extent.length == 0 ? available : std::min(extent.length, available);
    std::uint64_t take = std::min(length, wanted - static_cast<std::uint64_t>(data.size()));
    data.append(bytes.constData() + from, static_cast<qsizetype>(take));
    if (static_cast<std::uint64_t>(data.size()) >= wanted || length < extent.length) break;
  }
  return data;
}

int clamped(std::uint64_t v) { return static_cast<int>(std::min<std::uint64_t>(v, INT_MAX)); }

// A grid's or overlay's declared canvas: after 2 and after 10 bytes of the
// item's data, 16-bit or (flag bit 0) 32-bit width and height.
std::optional<QSize> canvas(const QByteArray& data, int skip) {
  Reader r{data, 0, static_cast<std::uint64_t>(data.size())};
  r.number(1);
  const int width = r.number(1) & 1 ? 4 : 2;
  r.number(skip - 2);
  std::uint64_t w = r.number(width), h = r.number(width);
  if (r.failed) return std::nullopt;
  return QSize(clamped(w), clamped(h));
}

}  // namespace

std::optional<std::vector<QSize>> outputSizes(const QByteArray& bytes) {
  // A cut-off file still decodes from its 'meta' box when that is whole.
  auto [top, cut] = leadingBoxes(bytes, 0, static_cast<std::uint64_t>(bytes.size()));
  const Box* meta = find(top, "meta");
  if (!meta) return cut ? std::nullopt : std::optional(std::vector<QSize>{});
  auto boxes = children(bytes, std::min(meta->begin + 4, meta->end), meta->end);
  if (!boxes) return std::nullopt;
  const Box* iinf = find(*boxes, "iinf");
  if (!iinf) return std::vector<QSize>{};

  // Item types, from the item information entries that carry one.
  Reader counter{bytes, iinf->begin, iinf->end};
  const std::uint64_t version = counter.number(1);
  counter.number(3 + (version == 0 ? 2 : 4));
  if (counter.failed) return std::nullopt;
  auto entries = children(bytes, counter.at, iinf->end);
  if (!entries) return std::nullopt;
  std::vector<std::pair<std::uint32_t, int>> derived;  // item and where its canvas size starts
  for (const auto& entry : *entries) {
    if (entry.type != "infe") continue;
    Reader r{bytes, entry.begin, entry.end};
    const std::uint64_t v = r.number(1);
    r.number(3);
    if (v < 2) continue;
    auto id = static_cast<std::uint32_t>(r.number(v == 2 ? 2 : 4));
    r.number(2);
    QByteArray type = r.fourCC();
    if (r.failed) return std::nullopt;
    if (type == "grid") derived.push_back({id, 4});
    else if (type == "iovl") derived.push_back({id, 10});
  }
  std::vector<QSize> sizes;
  if (derived.empty()) return sizes;

  const Box* iloc = find(*boxes, "iloc");
  auto items = iloc ? locations(bytes, *iloc) : std::nullopt;
  if (!items) return std::nullopt;
  for (auto [id, skip] : derived) {
    auto it = items->find(id);
    if (it == items->end()) return std::nullopt;
    auto size = canvas(itemData(bytes, it->second, find(*boxes, "idat"), static_cast<std::uint64_t>(skip) + 8), skip);
    if (!size) return std::nullopt;
    sizes.push_back(*size);
  }
  return sizes;
}

}  // namespace pictrove::HeifDerivedImages
