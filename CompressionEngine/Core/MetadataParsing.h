#pragma once
// Parsing of what media files say about themselves: EXIF dates with their
// offsets, EXIF GPS coordinates, ISO 8601 dates and ISO 6709 locations.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Date.h"
#include "Core/Base/TimeZone.h"
#include "CompressionEngine/Core/PlaceDetails.h"

namespace pictrove::engine::MetadataParsing {

// "+37.3349-122.0090+012.000/"; nothing unless it gives a valid place.
std::optional<PlaceDetails> iso6709(std::string_view text);

std::optional<PlaceDetails> gps(std::optional<double> latitude, std::optional<std::string> latitudeRef,
                                std::optional<double> longitude, std::optional<std::string> longitudeRef,
                                std::optional<double> altitude, std::optional<std::int64_t> altitudeRef);

// "2024:05:03 14:22:11" in the zone of `offset` ("+02:00") when it reads,
// else in `fallback`.
std::optional<Date> exifDate(std::string_view text, std::optional<std::string_view> offset, const TimeZone& fallback);

// "+02:00", "-05:30", "+5"; nothing beyond 18 hours or without a sign.
std::optional<TimeZone> timeZone(std::string_view offset);

std::optional<Date> isoDate(std::string_view text);

}  // namespace pictrove::engine::MetadataParsing
