/*
 * Turns the text and numbers found in media files into places, time zones and dates, and gives
 * nothing when the input does not read. Both location parsers end in valid, so they share one
 * range check. exifDate reads a wall-clock time, takes its zone from timeZone or the fallback, and
 * subtracts that zone's offset to get the moment.
 */
#include "CompressionEngine/Core/MetadataParsing.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace pictrove::engine::MetadataParsing {

namespace {

std::string_view trimmedSpacesAndTabs(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// An optional sign, digits, an optional fraction; the whole text.
std::optional<double> decimal(std::string_view piece) {
  std::size_t i = 0;
  if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) ++i;
  // Digits are counted on both sides of the point, so "5." and ".5" pass while "+" and "." do not.
  std::size_t digits = 0;
  while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') ++i, ++digits;
  if (i < piece.size() && piece[i] == '.') {
    ++i;
    while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') ++i, ++digits;
  }
  // Requiring the scan to reach the end keeps out the exponents, hexadecimal and "inf" that strtod
  // would accept. It also means the piece is not empty when front() is read below.
  if (i != piece.size() || digits == 0) return std::nullopt;
  std::string text(piece.front() == '+' ? piece.substr(1) : piece);
  return std::strtod(text.c_str(), nullptr);
}

std::optional<PlaceDetails> valid(double latitude, double longitude, std::optional<double> altitude) {
  PlaceDetails place;
  place.latitude = latitude;
  place.longitude = longitude;
  place.altitude = altitude;
  if (!place.isValid()) return std::nullopt;
  return place;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day falls at the end; January and February belong
  // to the year before.
  y -= m <= 2;
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  auto yoe = unsigned(y - era * 400);
  // The day within the March-based year. m is unsigned, so adding -3 wraps round to m - 3. For
  // 1970-01-01 the year is 1969 and this gives 306; doe is then 135080, and 4 * 146097 + 135080 -
  // 719468 is 0.
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + std::int64_t(doe) - 719468;
}

}  // namespace

std::optional<PlaceDetails> iso6709(std::string_view text) {
  while (!text.empty() && (text.front() == '/' || text.front() == ' ')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '/' || text.back() == ' ')) text.remove_suffix(1);
  std::vector<double> numbers;
  std::string piece;
  for (char c : text) {
    // A sign closes the number before it and starts the next: "+37.3349-122.0090+012.000" splits
    // into 37.3349, -122.009 and 12. One piece that is no plain decimal refuses the whole text.
    if ((c == '+' || c == '-') && !piece.empty()) {
      auto n = decimal(piece);
      if (!n) return std::nullopt;
      numbers.push_back(*n);
      piece.clear();
    }
    piece += c;
  }
  if (!piece.empty()) {
    auto n = decimal(piece);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  // Latitude and longitude are required, altitude is optional, and numbers after the third are
  // ignored.
  if (numbers.size() < 2) return std::nullopt;
  return valid(numbers[0], numbers[1], numbers.size() > 2 ? std::optional<double>(numbers[2]) : std::nullopt);
}

std::optional<PlaceDetails> gps(std::optional<double> latitude, std::optional<std::string> latitudeRef,
                                std::optional<double> longitude, std::optional<std::string> longitudeRef,
                                std::optional<double> altitude, std::optional<std::int64_t> altitudeRef) {
  if (!latitude || !longitude) return std::nullopt;
  auto upper = [](std::optional<std::string> s) {
    std::string out = s.value_or("");
    for (auto& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
  };
  // The sign comes from the reference letter alone. Taking the magnitude first keeps a value that
  // is already negative from being flipped: -33.9 with "S" stays -33.9. A missing letter counts as
  // north or east.
  double lat = upper(latitudeRef) == "S" ? -std::fabs(*latitude) : std::fabs(*latitude);
  double lon = upper(longitudeRef) == "W" ? -std::fabs(*longitude) : std::fabs(*longitude);
  std::optional<double> alt = altitude;
  // EXIF uses reference 1 for below sea level. An absent reference compares unequal to 1, so the
  // altitude then stays as given.
  if (alt && altitudeRef == 1) alt = -std::fabs(*alt);
  return valid(lat, lon, alt);
}

std::optional<TimeZone> timeZone(std::string_view offset) {
  offset = trimmedSpacesAndTabs(offset);
  if (offset.empty() || (offset.front() != '+' && offset.front() != '-')) return std::nullopt;
  bool negative = offset.front() == '-';
  std::vector<std::int64_t> numbers;
  std::string_view rest = offset.substr(1);
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string_view piece = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    std::int64_t n = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
    // An offset too large for any clock is refused, not read past.
    if (error == std::errc::result_out_of_range) return std::nullopt;
    // A piece that is empty or not wholly a number is skipped rather than refused, so "+5:" reads
    // as five hours.
    if (!piece.empty() && error == std::errc() && end == piece.data() + piece.size()) numbers.push_back(n);
  }
  if (numbers.empty()) return std::nullopt;
  std::int64_t hours = numbers[0], minutes = numbers.size() > 1 ? numbers[1] : 0;
  // Each part is bounded first and then the sum: "+18:30" passes here and is refused below.
  if (hours > 18 || minutes > 18 * 60) return std::nullopt;
  std::int64_t seconds = hours * 3600 + minutes * 60;
  if (seconds > 18 * 3600) return std::nullopt;
  char id[32];
  // Minutes above 59 carry into the hours: "+1:90" is 9000 seconds and becomes "GMT+02:30".
  std::snprintf(id, sizeof id, "GMT%c%02lld:%02lld", negative ? '-' : '+', (long long)(seconds / 3600),
                (long long)(seconds / 60 % 60));
  return TimeZone::named(id);
}

std::optional<Date> exifDate(std::string_view text, std::optional<std::string_view> offset, const TimeZone& fallback) {
  text = trimmedSpacesAndTabs(text);
  int y, mo, d, h, mi, s;
  char tail = 0;
  std::string owned(text);
  // Exactly six conversions means that nothing followed the seconds; a leftover character would
  // fill tail and make it seven.
  if (owned.size() != 19 ||
      std::sscanf(owned.c_str(), "%4d:%2d:%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return std::nullopt;
  // A second of 60 is let through for leap seconds and counts as the start of the next minute.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  TimeZone zone = fallback;
  if (offset)
    if (auto named = timeZone(*offset)) zone = *named;
  // The wall-clock reading counted as if it were UTC: 1970:01:02 00:00:10 gives 86410. It is not
  // yet a real moment, so the offset looked up with it is only a first estimate.
  double local = double(daysFromCivil(y, unsigned(mo), unsigned(d)) * 86400 + h * 3600 + mi * 60 + s);
  // The zone's offset at that moment; a second look settles the hour a
  // change of offset moves.
  double guess = local - zone.secondsFromGMT(Date{local});
  return Date{local - zone.secondsFromGMT(Date{guess})};
}

std::optional<Date> isoDate(std::string_view text) { return Iso8601::parse(trimmedSpacesAndTabs(text)); }

}  // namespace pictrove::engine::MetadataParsing
