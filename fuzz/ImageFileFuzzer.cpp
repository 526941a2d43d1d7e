// An image dropped on the application or opened from the file manager:
// PNG, JPEG, HEIC or GIF through the imaging library's loader.
#include "Imaging/ImageExporter.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  auto& scratch = fuzz::Scratch::shared();
  ImageExporter::load(scratch.file("image", fuzz::text(data, size)));
  scratch.clear();
  return 0;
}
