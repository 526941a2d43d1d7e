// Copy Text's reading of one capture, as the application does it: the file
// loaded and read with language correction. `make FILE TEXT` writes a
// 3840x2160 desktop of windows over a photo, and every line drawn on it to
// TEXT; `read FILE` prints its text.
#include <cstdio>
#include <cstring>
#include <variant>

#include <QFile>
#include <QGuiApplication>

#include "Imaging/ImageExporter.h"
#include "Imaging/TextReader.h"
#include "bench/SyntheticScreen.h"

int main(int argc, char** argv) {
  using namespace pictrove;
  QGuiApplication app(argc, argv);
  const bool make = argc == 4 && std::strcmp(argv[1], "make") == 0;
  if (!make && !(argc == 3 && std::strcmp(argv[1], "read") == 0)) {
    std::fprintf(stderr, "usage: %s make FILE TEXT | read FILE\n", argv[0]);
    return 2;
  }
  if (make) {
    QStringList drawn;
    QImage screen = bench::syntheticDesktop(3840, 2160, &drawn);
    QFile text(QString::fromLocal8Bit(argv[3]));
    if (!text.open(QIODevice::WriteOnly) || text.write((drawn.join('\n') + '\n').toUtf8()) < 0) return 1;
    return ImageExporter::write(screen, argv[2], ImageFormat::png, 1, 1) ? 1 : 0;
  }
  std::optional<QImage> image = ImageExporter::load(argv[2]);
  if (!image) return 1;
  auto page = TextReader::read(*image, true);
  if (!std::holds_alternative<RecognizedPage>(page)) return 1;
  std::printf("%s\n", std::get<RecognizedPage>(page).text().c_str());
  return 0;
}
