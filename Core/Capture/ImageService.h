#pragma once
// The image services offered to other applications for selected images.
#include <optional>
#include <string_view>

#include "Core/Actions/ActionRequirement.h"
#include "Core/Base/EnumTable.h"

namespace pictrove {

enum class ImageService { annotate, beautify, compress, copyText, redact };

template <>
struct EnumTraits<ImageService> {
  static constexpr std::array cases{EnumCase{ImageService::annotate, "annotate"},
                                    EnumCase{ImageService::beautify, "beautify"},
                                    EnumCase{ImageService::compress, "compress"},
                                    EnumCase{ImageService::copyText, "copyText"},
                                    EnumCase{ImageService::redact, "redact"}};
};

// The name of the message that runs the service.
std::string_view message(ImageService service);
std::string_view menuTitle(ImageService service);
std::string_view summary(ImageService service);
std::optional<ActionRequirement> requirement(ImageService service);

// The service a message name runs; none for any other name.
std::optional<ImageService> imageServiceForMessage(std::string_view message);

}  // namespace pictrove
