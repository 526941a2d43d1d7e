/*
 * Decides whether an image service runs and on which files, then how its output is encoded, named
 * and placed. The route looks at the switches before it sorts the items, so a feature that is off
 * is reported even when nothing usable was chosen. The output functions work only from their
 * arguments; whether the folder can be written is found out by the caller.
 */
#include "Core/Capture/ImageServiceRules.h"

#include "Core/Base/FilePath.h"
#include "Core/Base/UniformTypes.h"
#include "Core/Capture/OpenImageRules.h"
#include "Core/Base/Unicode.h"

namespace pictrove::ImageServiceRules {

ImageServiceRoute route(ImageService service, const std::vector<std::string>& items, bool openImages,
                        const std::set<ActionRequirement>& met) {
  if (!openImages) return ImageServiceRoute::turnedOff(std::string(openImagesOffReason));
  // Only beautify has a requirement, so its reason always fits here; another service with one
  // would need its own text.
  if (auto needed = requirement(service); needed && !met.contains(*needed))
    return ImageServiceRoute::turnedOff(std::string(beautifyOffReason));
  auto split = OpenImageRules::split(items);
  std::vector<std::string> videos;
  // The split leaves videos among the others, and its limit counts images only, so the videos have
  // no limit here.
  if (service == ImageService::compress)
    for (const std::string& item : split.others) {
      // Local files only: web links keep their scheme's colon before any slash.
      if (item.empty() || item.front() != '/') continue;
      auto type = UniformTypes::forExtension(FilePath::extension(FilePath::lastComponent(item)));
      if (type && UniformTypes::conforms(*type, "public.movie")) videos.push_back(item);
    }
  // Videos alone are enough for compress; for the other services that list is always empty.
  if (split.images.empty() && videos.empty())
    return ImageServiceRoute::noImages(
        std::string(service == ImageService::compress ? noImagesOrVideosReason : noImagesReason));
  return ImageServiceRoute::run(service, std::move(split.images), std::move(videos));
}

ImageFormat outputFormat(ImageService service, std::string_view originalExtension) {
  std::string ext = Unicode::lowercased(originalExtension);
  // HEIC stays HEIC for each service. Otherwise "png" becomes JPEG under compress but stays PNG
  // elsewhere, and "tiff" falls through to PNG.
  bool heif = ext == "heic" || ext == "heif";
  if (service == ImageService::compress) return heif ? ImageFormat::heic : ImageFormat::jpeg;
  if (heif) return ImageFormat::heic;
  if (ext == "jpg" || ext == "jpeg") return ImageFormat::jpeg;
  return ImageFormat::png;
}

std::string outputBaseName(ImageService service, const std::filesystem::path& original) {
  std::string name = OpenImageRules::baseName(original.string());
  if (service == ImageService::redact) return name + " redacted";
  if (service == ImageService::compress) return name + " compressed";
  return name;
}

std::filesystem::path outputFolder(const std::filesystem::path& original, bool folderIsWritable,
                                   const std::filesystem::path& captureFolder) {
  return folderIsWritable ? std::filesystem::path(FilePath::folder(original.string())) : captureFolder;
}

}  // namespace pictrove::ImageServiceRules
