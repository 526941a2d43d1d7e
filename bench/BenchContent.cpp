// The pictures the capture benches show on the screen, made here so that no
// run downloads anything: a busy photo, or a desktop of windows with text over
// a photo, at any size.
//
//   pictrove-bench-content photo|desktop WIDTH HEIGHT OUTPUT.png
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QGuiApplication>

#include "bench/SyntheticPhoto.h"
#include "bench/SyntheticScreen.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int width = argc == 5 ? std::atoi(argv[2]) : 0, height = argc == 5 ? std::atoi(argv[3]) : 0;
  const bool photo = argc == 5 && std::strcmp(argv[1], "photo") == 0;
  const bool desktop = argc == 5 && std::strcmp(argv[1], "desktop") == 0;
  if (width < 16 || height < 16 || width > 16384 || height > 16384 || !(photo || desktop)) {
    std::fprintf(stderr, "usage: pictrove-bench-content photo|desktop WIDTH HEIGHT OUTPUT.png\n");
    return 2;
  }
  const QImage image = photo ? pictrove::bench::syntheticPhoto(width, height)
                             : pictrove::bench::syntheticDesktop(width, height);
  if (!image.save(QString::fromLocal8Bit(argv[4]), "PNG")) {
    std::fprintf(stderr, "pictrove-bench-content: %s can't be written\n", argv[4]);
    return 1;
  }
  return 0;
}
