#pragma once
// The type identifiers the file and clipboard rules speak in ("public.png",
// "public.movie", ...), with what stands for them here: file-name extensions
// and MIME types. A type conforms to itself and to every type above it.
#include <optional>
#include <string_view>
#include <vector>

namespace pictrove::UniformTypes {

// The data type of a file-name extension, any case; none when no known type
// has that extension.
std::optional<std::string_view> forExtension(std::string_view extension);

bool conforms(std::string_view type, std::string_view to);

// The type of a clipboard or drop MIME type ("image/png", "text/plain;charset=utf-8").
std::optional<std::string_view> forMimeType(std::string_view mimeType);

// The MIME types that carry a type, preferred first; empty for abstract types.
std::vector<std::string_view> mimeTypes(std::string_view type);

// The known types that conform to `to` and carry a MIME type, in table order.
std::vector<std::string_view> concreteTypes(std::string_view to);

}  // namespace pictrove::UniformTypes
