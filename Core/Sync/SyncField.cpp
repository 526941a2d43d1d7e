/*
 * Decides which of two versions of a field wins and converts a field to and from JSON. The choice
 * rests only on date and device, never on the value, so devices comparing the same two differently
 * stamped versions agree.
 */
#include "Core/Sync/SyncField.h"

#include "Core/Base/Base64.h"
#include "Core/Sync/SyncDates.h"
#include "Core/Base/Unicode.h"

namespace pictrove {

namespace {

// Compares device identifiers by Unicode scalar values, canonically
// equivalent spellings counting as equal; UTF-8 byte order is scalar order.
int compareDevices(const std::string& a, const std::string& b) {
  // Identical bytes skip the normalization, which is needed only when the spellings differ.
  if (a == b) return 0;
  std::string na = Unicode::nfc(a), nb = Unicode::nfc(b);
  return na.compare(nb) < 0 ? -1 : (na == nb ? 0 : 1);
}

}  // namespace

SyncField SyncField::newer(const SyncField& a, const SyncField& b) {
  if (a.modifiedAt != b.modifiedAt) return a.modifiedAt > b.modifiedAt ? a : b;
  // Strictly greater, so equal devices keep `a`.
  return compareDevices(b.device, a.device) > 0 ? b : a;
}

Json SyncField::toJson() const {
  Json out = Json::object();
  out["value"] = Base64::encode(value);
  out["modifiedAt"] = SyncDates::toJson(modifiedAt);
  out["device"] = device;
  return out;
}

std::optional<SyncField> SyncField::fromJson(const Json& v) {
  std::string encoded;
  SyncField field;
  const Json* modifiedAt = json::member(v, "modifiedAt");
  auto date = modifiedAt ? SyncDates::fromJson(*modifiedAt) : std::nullopt;
  // The date is tested first, but any one failure rejects the field; `value` is still Base64 text
  // here and is decoded below.
  if (!date || !json::field(v, "value", encoded) || !json::field(v, "device", field.device)) return std::nullopt;
  auto bytes = Base64::decode(encoded);
  if (!bytes) return std::nullopt;
  field.value = std::move(*bytes);
  field.modifiedAt = *date;
  return field;
}

}  // namespace pictrove
