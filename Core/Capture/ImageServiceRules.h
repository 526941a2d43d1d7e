#pragma once
// Routing an image-service request, and the format, name and folder of the
// file a service writes.
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Actions/ActionRequirement.h"
#include "Core/Settings/ImageFormat.h"
#include "Core/Capture/ImageService.h"
#include "Core/Capture/ImageServiceRoute.h"

namespace pictrove::ImageServiceRules {

inline constexpr std::string_view openImagesOffReason = "Turn on Open images in Pictrove in Settings, General.";
inline constexpr std::string_view beautifyOffReason = "Turn on Beautify in Settings, Capture.";
inline constexpr std::string_view noImagesReason = "Choose PNG, JPEG, HEIC, TIFF, GIF or WebP images.";
inline constexpr std::string_view noImagesOrVideosReason =
    "Choose PNG, JPEG, HEIC, TIFF, GIF or WebP images, or videos.";

// `items` as OpenImageRules::split takes them; only the images are kept,
// and for compress also the videos, which are shrunk like a dropped video.
ImageServiceRoute route(ImageService service, const std::vector<std::string>& items, bool openImages,
                        const std::set<ActionRequirement>& met);

ImageFormat outputFormat(ImageService service, std::string_view originalExtension);

// The original's name without its extension, then " redacted" or " compressed".
std::string outputBaseName(ImageService service, const std::filesystem::path& original);

// The original's folder when it can be written, else the capture folder.
std::filesystem::path outputFolder(const std::filesystem::path& original, bool folderIsWritable,
                                   const std::filesystem::path& captureFolder);

}  // namespace pictrove::ImageServiceRules
