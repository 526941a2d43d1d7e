#pragma once
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStringList>

namespace pictrove {

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs a program with arguments (no shell) and waits for it.
inline CommandResult run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) return {};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAll().toStdString()};
}

inline QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// An opaque image whose pixel (x, y) is (x, y, 128): positions read back from colours.
inline QImage coordinateImage(int width, int height, QImage::Format format = QImage::Format_RGB32) {
  QImage image(width, height, format);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixelColor(x, y, QColor(x % 256, y % 256, 128));
  return image;
}

inline bool near(int a, int b, int tolerance) { return a - b <= tolerance && b - a <= tolerance; }

// The number of rows whose pixels differ, as straight ARGB; metadata such as
// the colour space or the resolution is not compared.
inline int differingRows(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return std::max(a.height(), b.height());
  QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
  int rows = 0;
  for (int row = 0; row < x.height(); ++row)
    rows += std::memcmp(x.constScanLine(row), y.constScanLine(row), static_cast<std::size_t>(x.width()) * 4) != 0;
  return rows;
}

}  // namespace pictrove

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRadialGradient>

namespace pictrove {

// Lines of dark text on white in DejaVu Sans, one every 60 pixels from the
// top; `rects` holds each line's drawn box.
struct TextFixture {
  QImage image;
  QStringList lines;
  std::vector<QRect> rects;
  int pixelSize = 28;

  // The drawn ink of `text` within line `line`.
  QRect part(int line, const QString& text) const {
    QFont font("DejaVu Sans");
    font.setPixelSize(pixelSize);
    QFontMetrics metrics(font);
    int x = 40 + metrics.horizontalAdvance(lines[line].left(lines[line].indexOf(text)));
    return metrics.tightBoundingRect(text).translated(x, baseline(line));
  }
  static int baseline(int line) { return 50 + line * 60; }
};

inline TextFixture renderedLines(const QStringList& lines, QSize size = {1100, 480}, int pixelSize = 28) {
  TextFixture f{QImage(size, QImage::Format_RGB32), lines, {}, pixelSize};
  f.image.fill(Qt::white);
  QPainter p(&f.image);
  QFont font("DejaVu Sans");
  font.setPixelSize(pixelSize);
  p.setFont(font);
  p.setPen(QColor(20, 20, 20));
  QFontMetrics metrics(font);
  for (int i = 0; i < lines.size(); ++i) {
    QPoint baseline(40, TextFixture::baseline(i));
    p.drawText(baseline, lines[i]);
    f.rects.push_back(metrics.tightBoundingRect(lines[i]).translated(baseline));
  }
  return f;
}

// A schematic frontal face on a grey photo backdrop, centred at `centre`,
// that the frontal-face cascade finds.
inline void drawFace(QImage& image, QPointF centre, double size) {
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.fillRect(QRectF(centre.x() - size, centre.y() - size, 2 * size, 2 * size), QColor(120, 130, 140));
  const double cx = centre.x(), cy = centre.y(), w = size * 0.75, h = size * 0.95;
  p.setBrush(QColor(40, 30, 25));
  p.drawEllipse(QPointF(cx, cy - h * 0.18), w * 0.58, h * 0.5);
  QRadialGradient skin(QPointF(cx, cy), w * 0.6);
  skin.setColorAt(0, QColor(235, 200, 175));
  skin.setColorAt(1, QColor(190, 150, 125));
  p.setBrush(skin);
  p.drawEllipse(QPointF(cx, cy + h * 0.05), w * 0.5, h * 0.5);
  p.setBrush(QColor(60, 40, 30));
  p.drawRoundedRect(QRectF(cx - w * 0.36, cy - h * 0.17, w * 0.26, h * 0.045), 4, 4);
  p.drawRoundedRect(QRectF(cx + w * 0.10, cy - h * 0.17, w * 0.26, h * 0.045), 4, 4);
  for (double side : {-1.0, 1.0}) {
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(cx + side * w * 0.22, cy - h * 0.06), w * 0.1, h * 0.04);
    p.setBrush(QColor(30, 20, 20));
    p.drawEllipse(QPointF(cx + side * w * 0.22, cy - h * 0.06), w * 0.05, h * 0.04);
    p.setBrush(QColor(170, 120, 100));
    p.drawEllipse(QPointF(cx + side * w * 0.06, cy + h * 0.12), w * 0.035, h * 0.02);
  }
  p.setBrush(QColor(150, 70, 70));
  p.drawEllipse(QPointF(cx, cy + h * 0.27), w * 0.17, h * 0.045);
}

// The share of `inner` that `outer` covers, 0 to 1.
inline double coverage(const QRectF& outer, const QRectF& inner) {
  QRectF both = outer.intersected(inner);
  double area = inner.width() * inner.height();
  return area > 0 ? both.width() * both.height() / area : 0;
}

}  // namespace pictrove
