// Turns a movie into a GIF as Save GIF does and prints its frames and bytes.
// bench/gif-size.sh runs it beside ffmpeg, ImageMagick and gifsicle.
//
//   pictrove-gif-bench <movie> <file.gif> <frames per second> <long side>
#include <cstdio>
#include <cstdlib>

#include "Recording/GIFExporter.h"

using namespace pictrove;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <movie> <file.gif> <frames per second> <long side>\n", argv[0]);
    return 2;
  }
  GIFExporter::Options options{std::atof(argv[3]), std::atoll(argv[4])};
  auto outcome = GIFExporter::exportGIF(argv[1], argv[2], options, nullptr);
  if (auto* error = std::get_if<GIFExportError>(&outcome)) {
    std::fprintf(stderr, "%s\n", error->message().c_str());
    return 1;
  }
  const auto& result = std::get<GIFExporter::Result>(outcome);
  std::printf("%lld %lld %lldx%lld\n", static_cast<long long>(result.frameCount), static_cast<long long>(result.bytes),
              static_cast<long long>(result.width), static_cast<long long>(result.height));
  return 0;
}
