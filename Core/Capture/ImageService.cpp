/*
 * Keeps the texts of the image services in one table and finds a service by its message name. The
 * three text getters each read one column of the row that a switch picks. The lookup by name goes
 * through the enum's cases and compares with that same column, so each message name is written
 * once and both directions agree.
 */
#include "Core/Capture/ImageService.h"

namespace pictrove {

namespace {

// The views point at string literals, so they stay valid for the whole run.
struct ServiceRow {
  std::string_view message, menuTitle, summary;
};

constexpr ServiceRow row(ImageService service) {
  switch (service) {
    case ImageService::annotate: return {"annotateImages", "Annotate in Pictrove", "opens each image in the editor"};
    case ImageService::beautify:
      return {"beautifyImages", "Beautify in Pictrove",
              "opens the Beautify window (needs Beautify on in Settings, Capture)"};
    case ImageService::compress:
      return {"compressImages", "Compress with Pictrove", "writes a smaller JPEG (HEIC stays HEIC) next to the image"};
    case ImageService::copyText: return {"copyTextFromImages", "Copy Text with Pictrove", "copies the text in the images"};
    case ImageService::redact:
      return {"redactImages", "Hide Sensitive Info with Pictrove",
              "writes a copy with emails, keys, card numbers and faces pixelated next to the image"};
  }
  // Only a value outside the enum gets here; all its texts are empty.
  return {};
}

}  // namespace

std::string_view message(ImageService service) { return row(service).message; }
std::string_view menuTitle(ImageService service) { return row(service).menuTitle; }
std::string_view summary(ImageService service) { return row(service).summary; }

std::optional<ActionRequirement> requirement(ImageService service) {
  if (service == ImageService::beautify) return ActionRequirement::beautify;
  return std::nullopt;
}

// The match is exact, case included: "annotateimages" finds nothing.
std::optional<ImageService> imageServiceForMessage(std::string_view name) {
  for (auto service : allCases<ImageService>())
    if (message(service) == name) return service;
  return std::nullopt;
}

}  // namespace pictrove
