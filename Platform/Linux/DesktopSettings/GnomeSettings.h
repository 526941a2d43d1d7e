#pragma once
// One text key of a GSettings schema, read in-process through GIO.
#include <optional>
#include <string>

namespace pictrove::GnomeSettings {

// Nothing when the schema isn't installed, the key is missing or not text.
std::optional<std::string> text(const char* schema, const char* key);

}  // namespace pictrove::GnomeSettings
