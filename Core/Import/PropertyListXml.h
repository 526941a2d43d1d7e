#pragma once
// The XML form of property lists: <plist><dict><key>…</key><integer>…
#include <optional>
#include <string_view>

#include "Core/Import/PropertyList.h"

namespace pictrove::PropertyListXml {

// Nullopt for anything that is not one well-formed value: unknown elements,
// unclosed tags, bad numbers, bad base64, nesting deeper than 512.
std::optional<PropertyList> parse(std::string_view text);

}  // namespace pictrove::PropertyListXml
