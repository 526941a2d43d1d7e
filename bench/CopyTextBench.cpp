// Copy Text's reading of one capture, as the application does it: the file
// loaded and read with language correction. `make FILE` writes a 3840x2160
// synthetic screen; `read FILE` prints its text and, on standard error, the
// milliseconds it took.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <variant>

#include <QGuiApplication>

#include "Imaging/ImageExporter.h"
#include "Imaging/TextReader.h"
#include "bench/SyntheticScreen.h"

int main(int argc, char** argv) {
  using namespace pictrove;
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s make|read FILE\n", argv[0]);
    return 2;
  }
  if (std::strcmp(argv[1], "make") == 0) {
    QImage screen = bench::syntheticScreen();
    return ImageExporter::write(screen, argv[2], ImageFormat::png, 1, 1) ? 1 : 0;
  }
  const auto start = std::chrono::steady_clock::now();
  std::optional<QImage> image = ImageExporter::load(argv[2]);
  if (!image) return 1;
  auto page = TextReader::read(*image, true);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!std::holds_alternative<RecognizedPage>(page)) return 1;
  std::printf("%s\n", std::get<RecognizedPage>(page).text().c_str());
  std::fprintf(stderr, "%.1f\n", ms);
  return 0;
}
