// An image dropped on the application or opened from the file manager:
// PNG, JPEG, HEIC or GIF through the imaging library's loader, and the quick
// PNG decoder Copy Text reads a file with.
#include "Imaging/ImageExporter.h"
#include "Imaging/PngDecoder.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  auto& scratch = fuzz::Scratch::shared();
  ImageExporter::load(scratch.file("image", fuzz::text(data, size)));
  PngDecoder::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  scratch.clear();
  return 0;
}
