// A full-screen window on the first output that shows lines of text, black
// on white (light grey on near black with --dark), in one font at one pixel
// size, as a terminal or an editor shows them to a person: prints "shown"
// once it is drawn, "keyboard" and "no keyboard" as it gets and loses the
// keyboard, then stays until ended or until its lifetime (in ms) is over.
//
//   PictroveTextWindow [--dark] 'DejaVu Sans Mono' 15 120000 'first line' 'second line'
#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

class TextView final : public QWidget {
 public:
  TextView(QFont font, QStringList lines, bool dark) : lines_(std::move(lines)), dark_(dark) { setFont(font); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), dark_ ? QColor(30, 30, 30) : QColor(Qt::white));
    painter.setPen(dark_ ? QColor(212, 212, 212) : QColor(Qt::black));
    const int step = fontMetrics().lineSpacing();
    int y = 24 + fontMetrics().ascent();
    for (const QString& line : lines_) {
      painter.drawText(40, y, line);
      y += step;
    }
  }

 private:
  QStringList lines_;
  bool dark_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const bool dark = argc > 1 && std::string_view(argv[1]) == "--dark";
  if (dark) {
    --argc;
    ++argv;
  }
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s [--dark] FAMILY PIXELS LIFETIME_MS LINE...\n", argv[0]);
    return 2;
  }
  QFont font(QString::fromUtf8(argv[1]));
  font.setPixelSize(std::atoi(argv[2]));
  font.setStyleHint(QFont::Monospace);
  if (!QFontInfo(font).exactMatch())
    std::fprintf(stderr, "%s: no font %s here; a similar one shows\n", argv[0], argv[1]);
  QStringList lines;
  for (int i = 4; i < argc; ++i) lines << QString::fromUtf8(argv[i]);
  QList<QScreen*> screens = QGuiApplication::screens();
  std::sort(screens.begin(), screens.end(),
            [](QScreen* a, QScreen* b) { return a->geometry().x() < b->geometry().x(); });
  TextView window(font, lines, dark);
  window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  window.setWindowTitle(QStringLiteral("Secrets"));
  window.winId();
  window.windowHandle()->setScreen(screens.front());
  window.showFullScreen();
  // Every line on the output, or the test would read less than it shows.
  if (24 + QFontMetrics(font).lineSpacing() * int(lines.size()) > screens.front()->geometry().height()) {
    std::fprintf(stderr, "%s: %d lines of %s don't fit the output\n", argv[0], int(lines.size()), argv[2]);
    return 2;
  }
  // Another window taking the keyboard is all a test can see of it here.
  QObject::connect(&application, &QGuiApplication::focusWindowChanged, [](QWindow* focused) {
    std::printf(focused != nullptr ? "keyboard\n" : "no keyboard\n");
    std::fflush(stdout);
  });
  // Drawn and composited a moment after the window is exposed.
  QTimer::singleShot(700, [] {
    std::printf("shown\n");
    std::fflush(stdout);
  });
  QTimer::singleShot(std::atoi(argv[3]), &application, &QCoreApplication::quit);
  return QApplication::exec();
}
