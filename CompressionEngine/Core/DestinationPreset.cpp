/*
 * Supplies the built-in size limits for videos and images and converts a preset to JSON and back.
 * Each list is a function-local static, built on the first call and returned by const reference,
 * so callers share one copy for the life of the program. toJson and fromJson use the same three
 * keys, so a renamed key has to change in both.
 */
#include "CompressionEngine/Core/DestinationPreset.h"

namespace pictrove::engine {

const std::vector<DestinationPreset>& DestinationPreset::defaults() {
  static const std::vector<DestinationPreset> presets{
      {"small", "10 MB", 10000000},       {"email", "Email", 18000000},      {"discord", "Discord", 20000000},
      {"discord-nitro-basic", "Nitro Basic", 50000000}, {"whatsapp", "WhatsApp", 64000000},
      {"signal", "Signal", 100000000},    {"x", "X", 500000000},
  };
  return presets;
}

const std::vector<DestinationPreset>& DestinationPreset::imageDefaults() {
  static const std::vector<DestinationPreset> presets{
      {"image-1mb", "1 MB", 1000000},     {"image-2mb", "2 MB", 2000000},         {"image-5mb", "5 MB", 5000000},
      {"image-10mb", "10 MB", 10000000},  {"image-email", "Email", 18000000},     {"image-discord", "Discord", 20000000},
  };
  return presets;
}

Json DestinationPreset::toJson() const {
  Json json = Json::object();
  json::put(json, "id", id);
  json::put(json, "name", name);
  json::put(json, "maximumBytes", maximumBytes);
  return json;
}

std::optional<DestinationPreset> DestinationPreset::fromJson(const Json& json) {
  DestinationPreset preset;
  // The chain stops at the first field that fails, and the partly filled preset is dropped with
  // it.
  if (!json::field(json, "id", preset.id) || !json::field(json, "name", preset.name) ||
      !json::field(json, "maximumBytes", preset.maximumBytes))
    return std::nullopt;
  return preset;
}

}  // namespace pictrove::engine
