#pragma once
// A property-list value, as another Mac tool's preferences hold them.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Core/Base/Date.h"
#include "Core/Base/Json.h"

namespace pictrove {

struct PropertyList {
  using Array = std::vector<PropertyList>;
  using Dictionary = std::map<std::string, PropertyList, std::less<>>;
  using Data = std::vector<std::uint8_t>;
  // A reference between the objects of a keyed archive.
  struct Uid {
    std::uint64_t index = 0;
    friend bool operator==(const Uid&, const Uid&) = default;
  };

  std::variant<bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary, Uid> value;

  PropertyList() : value(false) {}
  PropertyList(bool v) : value(v) {}
  PropertyList(int v) : value(std::int64_t{v}) {}
  PropertyList(std::int64_t v) : value(v) {}
  PropertyList(double v) : value(v) {}
  PropertyList(const char* v) : value(std::string(v)) {}
  PropertyList(std::string v) : value(std::move(v)) {}
  PropertyList(Data v) : value(std::move(v)) {}
  PropertyList(Date v) : value(v) {}
  PropertyList(Array v) : value(std::move(v)) {}
  PropertyList(Dictionary v) : value(std::move(v)) {}
  PropertyList(Uid v) : value(v) {}

  template <class T>
  const T* as() const {
    return std::get_if<T>(&value);
  }

  friend bool operator==(const PropertyList&, const PropertyList&) = default;

  // Reads XML or binary property-list data; nullopt when it is neither.
  static std::optional<PropertyList> parse(std::span<const std::uint8_t> data);
  static std::optional<PropertyList> parse(std::string_view data);

  // JSON as a property list: objects become dictionaries, numbers integers or
  // reals. Null has no counterpart: nullopt, and null members are left out.
  static std::optional<PropertyList> fromJson(const Json& v);
};

}  // namespace pictrove
