/*
 * Walks the box structure of a HEIF file held in memory and works out, without decoding a pixel,
 * how large the canvases and pictures are that decoding would make. Both entry points split the
 * top level into boxes, go into 'meta' and hand its children to small parsers that read through
 * one bounds-checked reader. outputSizes goes from item types to item locations to the items' own
 * bytes; decodeCost goes from item properties to the HEVC parameter sets, then follows references
 * from the primary item. A parser that fails gives nothing, which stays distinct from an empty
 * list or a zero cost.
 */
#include "Imaging/HeifDerivedImages.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace pictrove::HeifDerivedImages {

namespace {

// A bounds-checked big-endian reader over [at, end) of the file.
struct Reader {
  const QByteArray& bytes;
  // Absolute positions in the file, so `at` can serve as the start of nested boxes. `at` must not
  // pass `end`, because their difference is unsigned.
  std::uint64_t at, end;
  // Stays set: later reads give 0, so a caller can read several fields and check once.
  bool failed = false;

  // Width 0 stands for an absent field and gives 0 without failing. Widths above 8 only skip,
  // since the older bytes are shifted out. The bytes 01 02 read with width 2 give 258.
  std::uint64_t number(int width) {
    if (width == 0) return 0;
    // Compares with what is left instead of adding to `at`, so the check can't overflow.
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

// Holds positions, not a copy of the payload, so a box means something only together with the
// bytes it was read from.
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
    // A size of 1 says that a 64-bit size follows the type, which makes the header 16 bytes
    // instead of 8. A size of 0 lets the box run to the end of its range.
    if (size == 1) size = r.number(8);
    else if (size == 0) size = end - begin;
    // The size includes the header, so one below the bytes just read is refused. That also
    // guarantees that each round moves forward by at least 8 bytes and the loop ends.
    if (r.failed || size < r.at - begin || size > end - begin) return {boxes, true};
    boxes.push_back({type, r.at, begin + size});
    begin += size;
  }
  return {boxes, false};
}

// The boxes in [begin, end); nothing when one runs past the end.
std::optional<std::vector<Box>> children(const QByteArray& bytes, std::uint64_t begin, std::uint64_t end) {
  // Stricter than leadingBoxes: a bad box also discards the good ones before it.
  auto [boxes, cut] = leadingBoxes(bytes, begin, end);
  if (cut) return std::nullopt;
  return boxes;
}

// Gives the first box of that type, or null. The pointer goes into the vector, which must outlive
// it.
const Box* find(const std::vector<Box>& boxes, const char* type) {
  auto it = std::find_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.type == type; });
  return it == boxes.end() ? nullptr : &*it;
}

// The offset already includes the item's base offset. A length of 0 means up to the end of the
// data.
struct Extent {
  std::uint64_t offset, length;
};
// Method 0 counts offsets from the start of the file, method 1 from the start of the 'idat'
// payload. Any other value, such as the -1 set for external data, yields no bytes.
struct Location {
  int method = 0;
  std::vector<Extent> extents;
};

// Reads the item locations, whose field widths are themselves declared in half bytes: a first byte
// of 0x48 means 4-byte offsets and 8-byte lengths.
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
  // Testing the reader as well as the count stops a huge declared count as soon as the box runs
  // out.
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
    // When an id occurs twice, the later entry replaces the earlier one.
    items[id] = std::move(location);
  }
  if (r.failed) return std::nullopt;
  return items;
}

// The first `wanted` bytes of an item's data, or fewer when it has fewer.
QByteArray itemData(const QByteArray& bytes, const Location& location, const Box* idat, std::uint64_t wanted) {
  // The whole file is the range for method 0; method 1 narrows it to 'idat'.
  std::uint64_t begin = 0, end = static_cast<std::uint64_t>(bytes.size());
  if (location.method == 1) {
    if (!idat) return {};
    begin = idat->begin, end = idat->end;
  } else if (location.method != 0) {
    return {};
  }
  QByteArray data;
  for (const auto& extent : location.extents) {
    // An offset past the range gives up the whole item, including what earlier extents supplied.
    if (extent.offset > end - begin) return {};
    std::uint64_t from = begin + extent.offset;
    std::uint64_t available = end - from;
    std::uint64_t length = extent.length == 0 ? available : std::min(extent.length, available);
    std::uint64_t take = std::min(length, wanted - static_cast<std::uint64_t>(data.size()));
    data.append(bytes.constData() + from, static_cast<qsizetype>(take));
    // A length cut down by the end of the range also ends the loop. Otherwise the next extent
    // would be joined on behind a gap and its bytes read as the wrong fields.
    if (static_cast<std::uint64_t>(data.size()) >= wanted || length < extent.length) break;
  }
  return data;
}

// QSize holds int, so a 32-bit width such as 0xFFFFFFFF becomes INT_MAX instead of turning
// negative.
int clamped(std::uint64_t v) { return static_cast<int>(std::min<std::uint64_t>(v, INT_MAX)); }

// A grid's or overlay's declared canvas: after 2 and after 10 bytes of the
// item's data, 16-bit or (flag bit 0) 32-bit width and height.
std::optional<QSize> canvas(const QByteArray& data, int skip) {
  // `skip` counts from the start of the data and includes the two bytes read first. With a skip of
  // 4, the data 00 00 01 01 10 00 0C 00 gives 4096 by 3072.
  Reader r{data, 0, static_cast<std::uint64_t>(data.size())};
  r.number(1);
  const int width = r.number(1) & 1 ? 4 : 2;
  r.number(skip - 2);
  std::uint64_t w = r.number(width), h = r.number(width);
  if (r.failed) return std::nullopt;
  return QSize(clamped(w), clamped(h));
}

// The item types the item information entries declare, by item.
std::optional<std::map<std::uint32_t, QByteArray>> itemTypes(const QByteArray& bytes, const Box& iinf) {
  Reader counter{bytes, iinf.begin, iinf.end};
  const std::uint64_t version = counter.number(1);
  // Passes the flags and the entry count. The count isn't used; the entries are found by walking
  // the boxes.
  counter.number(3 + (version == 0 ? 2 : 4));
  if (counter.failed) return std::nullopt;
  auto entries = children(bytes, counter.at, iinf.end);
  if (!entries) return std::nullopt;
  std::map<std::uint32_t, QByteArray> types;
  for (const auto& entry : *entries) {
    if (entry.type != "infe") continue;
    Reader r{bytes, entry.begin, entry.end};
    const std::uint64_t v = r.number(1);
    r.number(3);
    // Only entries from version 2 on carry a four-character type, so older ones are left out of
    // the map.
    if (v < 2) continue;
    auto id = static_cast<std::uint32_t>(r.number(v == 2 ? 2 : 4));
    r.number(2);
    QByteArray type = r.fourCC();
    if (r.failed) return std::nullopt;
    types[id] = type;
  }
  return types;
}

// An RBSP bit reader over one NAL unit, emulation prevention bytes removed.
struct Bits {
  std::vector<unsigned char> bytes;
  std::size_t at = 0;
  bool failed = false;

  explicit Bits(const QByteArray& nal) {
    // After two zero bytes a 3 is only padding and is dropped: 00 00 03 01 becomes 00 00 01. The
    // count then restarts, so the next such run is found too.
    int zeros = 0;
    for (qsizetype i = 2; i < nal.size(); ++i) {  // past the two-byte header
      auto b = static_cast<unsigned char>(nal[i]);
      if (zeros >= 2 && b == 3) {
        zeros = 0;
        continue;
      }
      bytes.push_back(b);
      zeros = b == 0 ? zeros + 1 : 0;
    }
  }
  // Takes the highest bit of each byte first. Counts above 64 are only good for skipping, as the
  // early bits are shifted out.
  std::uint64_t bits(int count) {
    std::uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
      if (at >= bytes.size() * 8) {
        failed = true;
        return 0;
      }
      v = v << 1 | ((bytes[at / 8] >> (7 - at % 8)) & 1);
      ++at;
    }
    return v;
  }
  // Exp-Golomb; more than 32 leading zeros is no value a decoder takes.
  std::uint64_t ue() {
    // Counts zeros up to the first 1, then reads as many bits again. For 00101 that is two zeros,
    // so 4 - 1 plus the bits 01 gives 4.
    int zeros = 0;
    while (!failed && bits(1) == 0)
      if (++zeros > 32) failed = true;
    return failed ? 0 : (std::uint64_t(1) << zeros) - 1 + bits(zeros);
  }
};

// The picture size a sequence parameter set declares, in pixels.
std::optional<std::uint64_t> spsPixels(const QByteArray& nal) {
  // Reads only as far as the two sizes. Each field before them must be consumed at its exact
  // width, or the sizes would be read from the wrong bits.
  Bits b(nal);
  b.bits(4);
  const int subLayers = static_cast<int>(b.bits(3));
  b.bits(1);
  b.bits(96);  // general profile, tier and level
  std::vector<std::pair<bool, bool>> present;
  // The braces fix the order of evaluation, so the profile flag is read before the level flag.
  for (int i = 0; i < subLayers; ++i) present.push_back({b.bits(1) != 0, b.bits(1) != 0});
  // The flag pairs are filled up to eight: with 2 sub-layers, six more pairs of bits follow.
  if (subLayers > 0)
    for (int i = subLayers; i < 8; ++i) b.bits(2);
  for (auto [profile, level] : present) b.bits((profile ? 88 : 0) + (level ? 8 : 0));
  b.ue();
  // Chroma format 3 brings one extra bit before the width.
  if (b.ue() == 3) b.bits(1);
  std::uint64_t width = b.ue(), height = b.ue();
  if (b.failed) return std::nullopt;
  return width * height;
}

// The largest picture the sequence parameter sets of an 'hvcC' declare.
std::optional<std::uint64_t> hvcCPixels(const QByteArray& bytes, const Box& hvcC) {
  Reader r{bytes, hvcC.begin, hvcC.end};
  // Skips the fixed part of the configuration, up to the number of arrays.
  r.number(22);
  const std::uint64_t arrays = r.number(1);
  std::uint64_t largest = 0;
  for (std::uint64_t a = 0; a < arrays && !r.failed; ++a) {
    const std::uint64_t type = r.number(1) & 0x3F, count = r.number(2);
    for (std::uint64_t n = 0; n < count && !r.failed; ++n) {
      const std::uint64_t length = r.number(2);
      // Checked by hand because `at` is moved on directly below, past the reader's own check.
      if (r.failed || length > r.end - r.at) return std::nullopt;
      // NAL unit type 33 is a sequence parameter set. When there is none, the result stays 0,
      // which is not a failure.
      if (type == 33) {
        auto pixels = spsPixels(bytes.mid(static_cast<qsizetype>(r.at), static_cast<qsizetype>(length)));
        if (!pixels) return std::nullopt;
        largest = std::max(largest, *pixels);
      }
      r.at += length;
    }
  }
  if (r.failed) return std::nullopt;
  return largest;
}

// References of one type: from an item to the items it names, in order.
using References = std::map<std::uint32_t, std::vector<std::uint32_t>>;

// The version of the outer box sets the width of the ids in all boxes inside it.
std::optional<std::map<QByteArray, References>> references(const QByteArray& bytes, const Box& iref) {
  Reader head{bytes, iref.begin, iref.end};
  const int idSize = head.number(1) == 0 ? 2 : 4;
  head.number(3);
  auto boxes = children(bytes, head.at, iref.end);
  if (head.failed || !boxes) return std::nullopt;
  std::map<QByteArray, References> out;
  for (const Box& box : *boxes) {
    Reader r{bytes, box.begin, box.end};
    auto from = static_cast<std::uint32_t>(r.number(idSize));
    const std::uint64_t count = r.number(2);
    // Boxes with the same type and source item add to one list, and repeated targets are kept, so
    // that a tile used twice is counted twice.
    auto& to = out[box.type][from];
    for (std::uint64_t i = 0; i < count && !r.failed; ++i) to.push_back(static_cast<std::uint32_t>(r.number(idSize)));
    if (r.failed) return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<DecodeCost> decodeCost(const QByteArray& bytes) {
  auto [top, cut] = leadingBoxes(bytes, 0, static_cast<std::uint64_t>(bytes.size()));
  const Box* meta = find(top, "meta");
  // Without a 'meta' box a whole file costs nothing, but in a cut file the broken box may have
  // been 'meta', so the answer is unknown.
  if (!meta) return cut ? std::nullopt : std::optional(DecodeCost{});
  // Version and flags take 4 bytes before the children. The minimum keeps the start from passing
  // the end when the payload is shorter.
  auto boxes = children(bytes, std::min(meta->begin + 4, meta->end), meta->end);
  if (!boxes) return std::nullopt;
  const Box* pitm = find(*boxes, "pitm");
  const Box* iinf = find(*boxes, "iinf");
  const Box* iprp = find(*boxes, "iprp");
  if (!pitm || !iinf || !iprp) return DecodeCost{};

  Reader primaryReader{bytes, pitm->begin, pitm->end};
  const std::uint64_t pitmVersion = primaryReader.number(1);
  primaryReader.number(3);
  const auto primary = static_cast<std::uint32_t>(primaryReader.number(pitmVersion == 0 ? 2 : 4));
  if (primaryReader.failed) return std::nullopt;

  auto itemsTyped = itemTypes(bytes, *iinf);
  if (!itemsTyped) return std::nullopt;
  std::map<std::uint32_t, QByteArray>& types = *itemsTyped;

  // Each item's properties: the 'hvcC' it is associated with, when any.
  auto properties = children(bytes, iprp->begin, iprp->end);
  if (!properties) return std::nullopt;
  const Box* ipco = find(*properties, "ipco");
  auto declared = ipco ? children(bytes, ipco->begin, ipco->end) : std::optional(std::vector<Box>{});
  if (!declared) return std::nullopt;
  std::map<std::uint32_t, std::uint64_t> pictures;  // coded item → its largest picture
  for (const Box& ipma : *properties) {
    if (ipma.type != "ipma") continue;
    Reader r{bytes, ipma.begin, ipma.end};
    const std::uint64_t v = r.number(1);
    // Flag bit 0 selects 2-byte associations. The top bit of each is not part of the index and is
    // masked off: 0x83 means property 3.
    const bool wideIndex = (r.number(3) & 1) != 0;
    const std::uint64_t count = r.number(4);
    for (std::uint64_t i = 0; i < count && !r.failed; ++i) {
      auto id = static_cast<std::uint32_t>(r.number(v < 1 ? 2 : 4));
      const std::uint64_t associations = r.number(1);
      for (std::uint64_t a = 0; a < associations && !r.failed; ++a) {
        const std::uint64_t index = r.number(wideIndex ? 2 : 1) & (wideIndex ? 0x7FFF : 0x7F);
        // Indices count from 1, so property 3 is element 2, and 0 means no property.
        if (index == 0 || index > declared->size() || (*declared)[index - 1].type != "hvcC") continue;
        auto pixels = hvcCPixels(bytes, (*declared)[index - 1]);
        if (!pixels) return std::nullopt;
        pictures[id] = std::max(pictures[id], *pixels);
      }
    }
    if (r.failed) return std::nullopt;
  }

  std::map<QByteArray, References> refs;
  if (const Box* iref = find(*boxes, "iref")) {
    auto read = references(bytes, *iref);
    if (!read) return std::nullopt;
    refs = std::move(*read);
  }
  // Creates an empty entry when there is none. The reference stays valid when 'auxl' is added
  // below, because std::map doesn't move its elements.
  const References& derived = refs["dimg"];
  // Auxiliary images (an alpha plane) name the image they belong to.
  std::map<std::uint32_t, std::vector<std::uint32_t>> auxiliaries;
  for (const auto& [from, to] : refs["auxl"])
    for (std::uint32_t owner : to) auxiliaries[owner].push_back(from);

  DecodeCost cost;
  // Depth-first over what decoding reaches; the steps are bounded so that a
  // file of references to references costs nothing to refuse.
  int steps = 0;
  // Adds an item's cost each time it is reached, without remembering visits: a grid naming 48
  // tiles of 512 by 512 totals 12,582,912 pixels, with a largest picture of 262,144. False means
  // that a bound was hit.
  std::function<bool(std::uint32_t, int)> reach = [&](std::uint32_t id, int depth) {
    // The depth limit also ends references that form a circle.
    if (depth > 8 || ++steps > 100000) return false;
    if (auto picture = pictures.find(id); picture != pictures.end()) {
      cost.largestPicture = std::max(cost.largestPicture, picture->second);
      cost.totalPixels += picture->second;
    }
    const QByteArray& type = types[id];
    // Only these types are built from other items; 'dimg' references of other items are not
    // followed.
    if (type == "grid" || type == "iovl" || type == "iden")
      if (auto from = derived.find(id); from != derived.end())
        for (std::uint32_t source : from->second)
          if (!reach(source, depth + 1)) return false;
    return true;
  };
  if (!reach(primary, 0)) return std::nullopt;
  // Starts at depth 1 and shares the step count with the walk above.
  for (std::uint32_t alpha : auxiliaries[primary])
    if (!reach(alpha, 1)) return std::nullopt;
  return cost;
}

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
  auto types = itemTypes(bytes, *iinf);
  if (!types) return std::nullopt;
  std::vector<std::pair<std::uint32_t, int>> derived;  // item and where its canvas size starts
  for (const auto& [id, type] : *types) {
    // The size fields start after 4 bytes in a grid and after 10 in an overlay.
    if (type == "grid") derived.push_back({id, 4});
    else if (type == "iovl") derived.push_back({id, 10});
  }
  std::vector<QSize> sizes;
  // Leaves before 'iloc' is touched, so a file without derived items needs no readable locations.
  if (derived.empty()) return sizes;

  const Box* iloc = find(*boxes, "iloc");
  auto items = iloc ? locations(bytes, *iloc) : std::nullopt;
  if (!items) return std::nullopt;
  for (auto [id, skip] : derived) {
    auto it = items->find(id);
    if (it == items->end()) return std::nullopt;
    // Eight bytes beyond the skip are enough for two 32-bit numbers; the 16-bit form uses four of
    // them.
    auto size = canvas(itemData(bytes, it->second, find(*boxes, "idat"), static_cast<std::uint64_t>(skip) + 8), skip);
    if (!size) return std::nullopt;
    sizes.push_back(*size);
  }
  return sizes;
}

}  // namespace pictrove::HeifDerivedImages
