#include "Core/Sync/SyncField.h"

#include <cmath>

#include "Core/Base64.h"
#include "Core/Unicode.h"

namespace pictrove {

namespace {

// Compares device identifiers by Unicode scalar values, canonically
// equivalent spellings counting as equal; UTF-8 byte order is scalar order.
int compareDevices(const std::string& a, const std::string& b) {
  if (a == b) return 0;
  std::string na = Unicode::nfc(a), nb = Unicode::nfc(b);
  return na.compare(nb) < 0 ? -1 : (na == nb ? 0 : 1);
}

// Whole seconds are written without a fraction ("-63114076800"); the rest as
// the shortest text that reads back as the same double.
Json secondsJson(double seconds) {
  constexpr double exactIntegers = 9007199254740992.0;  // 2^53
  if (std::isfinite(seconds) && std::trunc(seconds) == seconds && std::fabs(seconds) <= exactIntegers)
    return static_cast<std::int64_t>(seconds);
  return seconds;
}

}  // namespace

SyncField SyncField::newer(const SyncField& a, const SyncField& b) {
  if (a.modifiedAt != b.modifiedAt) return a.modifiedAt > b.modifiedAt ? a : b;
  return compareDevices(b.device, a.device) > 0 ? b : a;
}

Json SyncField::toJson() const {
  Json out = Json::object();
  out["value"] = Base64::encode(value);
  out["modifiedAt"] = secondsJson(modifiedAt.referenceSeconds());
  out["device"] = device;
  return out;
}

std::optional<SyncField> SyncField::fromJson(const Json& v) {
  std::string encoded;
  double seconds = 0;
  SyncField field;
  if (!json::field(v, "value", encoded) || !json::field(v, "modifiedAt", seconds) ||
      !json::field(v, "device", field.device))
    return std::nullopt;
  auto bytes = Base64::decode(encoded);
  if (!bytes) return std::nullopt;
  field.value = std::move(*bytes);
  field.modifiedAt = Date::fromReferenceSeconds(seconds);
  return field;
}

}  // namespace pictrove
