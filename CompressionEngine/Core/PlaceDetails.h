#pragma once
// Where a source was taken.
#include <optional>
#include <string>

#include "Core/Base/Json.h"

namespace pictrove::engine {

struct PlaceDetails {
  double latitude = 0;   // degrees, north positive
  double longitude = 0;  // degrees, east positive
  std::optional<double> altitude;  // metres
  std::optional<std::string> city;
  std::optional<std::string> area;
  std::optional<std::string> country;
  std::optional<std::string> countryCode;

  // Within range, not (0, 0), and both numbers.
  bool isValid() const;
  bool isNamed() const { return city || area || country; }
  // "52.52,13.40": places that round to the same hundredths share it.
  std::string lookupKey() const;

  Json toJson() const;
  static std::optional<PlaceDetails> fromJson(const Json& json);

  friend bool operator==(const PlaceDetails&, const PlaceDetails&) = default;
};

}  // namespace pictrove::engine
