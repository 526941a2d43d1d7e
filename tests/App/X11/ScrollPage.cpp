// The scrolling capture's subject: a page of known pixels three viewports
// tall in a scroll area without frame or scroll bars. Saves the page as a
// PNG, then prints the viewport's place on the screen: "x y width height".
// Usage: PictroveScrollPage page.png width height
#include <cstdio>
#include <random>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 4) return 2;
  int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
  QImage page(width, 3 * height, QImage::Format_RGB32);
  std::mt19937 random(11);
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) page.setPixel(x, y, random() | 0xFF000000u);
  if (!page.save(QString::fromLocal8Bit(argv[1]))) return 1;

  QScrollArea area;
  area.setWindowTitle(QStringLiteral("Pictrove scroll page"));
  area.setFrameShape(QFrame::NoFrame);
  area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* label = new QLabel;
  label->setPixmap(QPixmap::fromImage(page));
  label->setFixedSize(page.size());
  area.setWidget(label);
  area.resize(width, height);
  area.move(200, 150);
  area.show();
  // Once the window manager has placed it.
  QTimer::singleShot(800, [&] {
    QPoint at = area.viewport()->mapToGlobal(QPoint(0, 0));
    std::printf("%d %d %d %d\n", at.x(), at.y(), area.viewport()->width(), area.viewport()->height());
    std::fflush(stdout);
  });
  return app.exec();
}
