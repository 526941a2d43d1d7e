// A window of one colour over every output, full screen, for tests that read
// the screen's pixels back: prints "shown" once every output shows it, then
// stays until ended or until its lifetime (in ms) is over. "pattern" paints
// every pixel differently (patternPixel), so that a misplaced crop shows; an
// absolute path shows that picture, scaled to the window (for benches).
// Each time the keyboard focus comes to one of its windows or leaves them
// all, it prints "focused" or "unfocused". A line "copy TEXT" on its input
// puts TEXT on the clipboard, as a program the person is typing in does.
//
//   PictroveColourWindow '#2a7fd4' 30000
//   PictroveColourWindow pattern 30000
//   PictroveColourWindow /tmp/photo.png 30000
#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>

#include <QImage>
#include <QPainter>

#include "tests/Wayland/Peers/Pattern.h"

namespace {

class PatternView final : public QWidget {
 public:
  explicit PatternView(int output) : output_(output) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QImage image(size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, pictrove::patternPixel(x, y, output_));
    QPainter(this).drawImage(0, 0, image);
  }

 private:
  int output_;
};

class PictureView final : public QWidget {
 public:
  explicit PictureView(QImage picture) : picture_(std::move(picture)) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(rect(), picture_); }

 private:
  QImage picture_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // With a size: one ordinary window of that size, framed by the desktop,
  // with that title, instead of one full-screen window per output.
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: %s COLOUR LIFETIME_MS [WIDTHxHEIGHT [TITLE]]\n", argv[0]);
    return 2;
  }
  QSize size;
  if (argc >= 4) {
    const QStringList parts = QString::fromUtf8(argv[3]).split(QLatin1Char('x'));
    if (parts.size() == 2) size = QSize(parts[0].toInt(), parts[1].toInt());
    if (size.isEmpty()) {
      std::fprintf(stderr, "%s: %s is no size\n", argv[0], argv[3]);
      return 2;
    }
  }
  const QString title = argc == 5 ? QString::fromUtf8(argv[4]) : QStringLiteral("Colour");
  const bool pattern = QString::fromUtf8(argv[1]) == QLatin1String("pattern");
  const QImage picture = argv[1][0] == '/' ? QImage(QString::fromLocal8Bit(argv[1])) : QImage();
  if (argv[1][0] == '/' && picture.isNull()) {
    std::fprintf(stderr, "%s: %s is no picture\n", argv[0], argv[1]);
    return 2;
  }
  const QColor colour(QString::fromUtf8(argv[1]));
  std::vector<QWidget*> windows;
  // Left to right, as the outputs' names number them.
  QList<QScreen*> screens = QGuiApplication::screens();
  std::sort(screens.begin(), screens.end(), [](QScreen* a, QScreen* b) { return a->geometry().x() < b->geometry().x(); });
  if (!size.isEmpty()) screens = {screens.front()};
  for (QScreen* screen : screens) {
    QWidget* window = pattern             ? new PatternView(int(windows.size()))
                      : !picture.isNull() ? new PictureView(picture)
                                          : new QWidget;
    window->setWindowFlags(size.isEmpty() ? Qt::Window | Qt::FramelessWindowHint : Qt::Window);
    window->setWindowTitle(title);
    if (!pattern && picture.isNull()) {
      QPalette palette = window->palette();
      palette.setColor(QPalette::Window, colour);
      window->setPalette(palette);
      window->setAutoFillBackground(true);
    }
    window->winId();
    window->windowHandle()->setScreen(screen);
    if (size.isEmpty()) window->showFullScreen();
    else {
      window->resize(size);
      window->show();
    }
    windows.push_back(window);
  }
  QObject::connect(&application, &QGuiApplication::focusWindowChanged, [](QWindow* window) {
    std::printf(window != nullptr ? "focused\n" : "unfocused\n");
    std::fflush(stdout);
  });
  // Drawn and composited a moment after the windows are exposed.
  QTimer::singleShot(700, [] {
    std::printf("shown\n");
    std::fflush(stdout);
  });
  QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&commands, &QSocketNotifier::activated, [&] {
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      commands.setEnabled(false);
      return;
    }
    pending.append(buffer, std::size_t(got));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      const std::string line = pending.substr(0, end);
      if (line.rfind("copy ", 0) == 0) QGuiApplication::clipboard()->setText(QString::fromStdString(line.substr(5)));
    }
  });
  QTimer::singleShot(std::atoi(argv[2]), &application, &QCoreApplication::quit);
  return QApplication::exec();
}
