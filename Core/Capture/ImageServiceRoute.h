#pragma once
#include <string>
#include <vector>

#include "Core/Capture/ImageService.h"

namespace pictrove {

// The decision for one image-service request: run it on these images, or
// tell the person why not.
struct ImageServiceRoute {
  enum class Kind { run, turnedOff, noImages };
  Kind kind = Kind::noImages;
  ImageService service = ImageService::annotate;  // for `run`
  std::vector<std::string> images;                // for `run`
  std::vector<std::string> videos;                // for `run` of compress
  std::string message;                            // for `turnedOff` and `noImages`

  static ImageServiceRoute run(ImageService service, std::vector<std::string> images,
                               std::vector<std::string> videos = {}) {
    return {Kind::run, service, std::move(images), std::move(videos), {}};
  }
  static ImageServiceRoute turnedOff(std::string message) { return {Kind::turnedOff, {}, {}, {}, std::move(message)}; }
  static ImageServiceRoute noImages(std::string message) { return {Kind::noImages, {}, {}, {}, std::move(message)}; }
  friend bool operator==(const ImageServiceRoute&, const ImageServiceRoute&) = default;
};

}  // namespace pictrove
