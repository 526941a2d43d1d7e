/*
 * Checks a place, derives the key for looking up its name, and converts it to and from JSON.
 * toJson and fromJson use the same seven member names, so a renamed member has to change in both.
 */
#include "CompressionEngine/Core/PlaceDetails.h"

#include <cmath>
#include <cstdio>

#include "Core/Base/StrictJson.h"

namespace pictrove::engine {

bool PlaceDetails::isValid() const {
  if (std::isnan(latitude) || std::isnan(longitude)) return false;
  // Both limits are inclusive. Zero is refused only when both coordinates are zero, so a point on
  // the equator at longitude 10 is valid.
  return std::fabs(latitude) <= 90 && std::fabs(longitude) <= 180 && !(latitude == 0 && longitude == 0);
}

std::string PlaceDetails::lookupKey() const {
  char text[96];
  std::snprintf(text, sizeof text, "%.2f,%.2f", latitude, longitude);
  return text;
}

Json PlaceDetails::toJson() const {
  Json json = Json::object();
  json::put(json, "latitude", latitude);
  json::put(json, "longitude", longitude);
  json::put(json, "altitude", altitude);
  json::put(json, "city", city);
  json::put(json, "area", area);
  json::put(json, "country", country);
  json::put(json, "countryCode", countryCode);
  return json;
}

std::optional<PlaceDetails> PlaceDetails::fromJson(const Json& json) {
  using strictJson::optionalMember;
  using strictJson::required;
  PlaceDetails p;
  // Only the two coordinates are required. The chain stops at the first member that fails, and the
  // partly filled place is dropped. Ranges are not checked here; isValid is the separate test for
  // that.
  bool ok = json.is_object() && required(json, "latitude", p.latitude) && required(json, "longitude", p.longitude) &&
            optionalMember(json, "altitude", p.altitude) && optionalMember(json, "city", p.city) &&
            optionalMember(json, "area", p.area) && optionalMember(json, "country", p.country) &&
            optionalMember(json, "countryCode", p.countryCode);
  if (!ok) return std::nullopt;
  return p;
}

}  // namespace pictrove::engine
