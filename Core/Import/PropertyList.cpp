/*
 * Makes PropertyList values from raw bytes or from JSON already parsed. Raw data is sent to the
 * binary or the XML reader by its first eight bytes, and the text overload goes through the same
 * choice. JSON is converted by a recursive walk that leaves out what it can't convert.
 */
#include "Core/Import/PropertyList.h"

#include "Core/Import/PropertyListBinary.h"
#include "Core/Import/PropertyListXml.h"

namespace pictrove {

std::optional<PropertyList> PropertyList::parse(std::span<const std::uint8_t> data) {
  static constexpr std::string_view binaryMagic = "bplist00";
  // The size is compared first, so that shorter data, empty data included, is never read past its
  // end and goes to the XML reader.
  if (data.size() >= binaryMagic.size() &&
      std::string_view(reinterpret_cast<const char*>(data.data()), binaryMagic.size()) == binaryMagic)
    return PropertyListBinary::parse(data);
  return PropertyListXml::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::optional<PropertyList> PropertyList::parse(std::string_view data) {
  return parse(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

namespace {

constexpr int deepestNesting = 512;

std::optional<PropertyList> fromJsonAt(const Json& v, int depth) {
  if (depth > deepestNesting) return std::nullopt;
  switch (v.type()) {
    case Json::value_t::boolean: return PropertyList(v.get<bool>());
    // Bit patterns are kept, as for unsigned integers in binary lists.
    case Json::value_t::number_unsigned: return PropertyList(static_cast<std::int64_t>(v.get<std::uint64_t>()));
    case Json::value_t::number_integer: return PropertyList(v.get<std::int64_t>());
    case Json::value_t::number_float: return PropertyList(v.get<double>());
    case Json::value_t::string: return PropertyList(v.get<std::string>());
    case Json::value_t::array: {
      PropertyList::Array items;
      // An element without a counterpart is skipped and the rest move up: [1, null, 2] gives two
      // items. Elements nested too deep vanish the same way, without failing the whole.
      for (const auto& element : v)
        if (auto item = fromJsonAt(element, depth + 1)) items.push_back(std::move(*item));
      return PropertyList(std::move(items));
    }
    case Json::value_t::object: {
      PropertyList::Dictionary entries;
      for (const auto& [key, element] : v.items())
        if (auto item = fromJsonAt(element, depth + 1)) entries.insert_or_assign(key, std::move(*item));
      return PropertyList(std::move(entries));
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<PropertyList> PropertyList::fromJson(const Json& v) { return fromJsonAt(v, 0); }

}  // namespace pictrove
