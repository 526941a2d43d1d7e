// Pictures of every window and panel the application opens, made on fakes,
// one PNG per window in light and in dark, so a person can look them all over
// in a minute. scripts/gallery runs it under a private X server.
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QPixmap>

#include "App/Shell/Symbols.h"
#include "tests/App/WindowCatalog.h"

using namespace pictrove;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  Symbols::installThemes();
  std::filesystem::path output = argv[1];
  std::filesystem::create_directories(output);
  int written = 0, failed = 0;
  for (bool dark : {false, true}) {
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
    ModelFixture fx;
    WindowCatalog(fx, [&](const QString& name, QWidget& window) {
      QString file = QString::fromStdString((output / name.toStdString()).string()) +
                     (dark ? QStringLiteral("-dark.png") : QStringLiteral(".png"));
      if (window.grab().save(file, "PNG")) {
        ++written;
      } else {
        ++failed;
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
      }
    }).walk();
  }
  std::printf("%d pictures in %s\n", written, output.c_str());
  return failed == 0 && written > 0 ? 0 : 1;
}
