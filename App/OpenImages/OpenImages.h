#pragma once
// Images from other programs: opened from the file manager, handed to one of
// the image services, or taken from the clipboard. Every entry reads the
// settings and the clipboard afresh.
#include <optional>
#include <string>
#include <vector>

#include "App/OpenImages/OpenImagesUses.h"
#include "App/Shell/ClipboardContents.h"
#include "Core/Capture/ClipboardImageSource.h"
#include "Core/Capture/ImageService.h"

namespace pictrove {
namespace OpenImages {

// Items are absolute file paths, or links that are no files. Each image
// opens in an editor as a new document; the refused ones are named in one
// alert afterwards.
void openImageFiles(const Uses& uses, const std::vector<std::string>& items);
// Asks the clipboard and returns at once; the image opens, or the toast
// says why not, once its owner has answered.
void editClipboardImage(const Uses& uses);
// The image a clipboard's offer gives, if any.
std::optional<ClipboardImageSource> imageSource(const ClipboardContents::Offer& offer);
// Returns at once; copies and text are made one image after another.
void runImageService(const Uses& uses, ImageService service, const std::vector<std::string>& items);

}  // namespace OpenImages
}  // namespace pictrove
