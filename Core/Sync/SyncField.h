#pragma once
#include <optional>
#include <string>

#include "Core/Base/Date.h"
#include "Core/Base/Json.h"

namespace pictrove {

// One synced settings value: its JSON text, when it last changed and the
// device that changed it.
struct SyncField {
  std::string value;  // bytes; "null" marks a removed setting
  Date modifiedAt;
  std::string device;

  // The winner of two fields: the later change; on equal dates the greater
  // device identifier; on equal dates and devices, `a`.
  static SyncField newer(const SyncField& a, const SyncField& b);

  friend bool operator==(const SyncField&, const SyncField&) = default;

  // {"value": base64, "modifiedAt": seconds since 2001, "device": text}.
  Json toJson() const;
  // Nullopt unless all three members are there with their types and the
  // value is valid base64.
  static std::optional<SyncField> fromJson(const Json& v);
};

}  // namespace pictrove
