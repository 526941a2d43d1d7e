#pragma once
// A JPEG whose pixels are stored as given, with the EXIF orientation tag that
// says how to turn them upright (6: a quarter turn clockwise).
#include <algorithm>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace pictrove {

inline QByteArray orientedJpeg(const QImage& stored, quint16 orientation) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  stored.save(&buffer, "JPEG", 95);
  auto le16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
  auto le32 = [&](QByteArray& b, quint32 v) {
    le16(b, quint16(v & 0xFFFF));
    le16(b, quint16(v >> 16));
  };
  QByteArray tiff("II*\0\x08\0\0\0", 8);
  le16(tiff, 1);       // one entry
  le16(tiff, 0x0112);  // Orientation
  le16(tiff, 3);       // SHORT
  le32(tiff, 1);
  le16(tiff, orientation);
  le16(tiff, 0);
  le32(tiff, 0);  // no next directory
  QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray segment("\xFF\xE1", 2);
  quint16 length = quint16(app1.size() + 2);
  segment.append(char(length >> 8)).append(char(length & 0xFF));
  segment += app1;
  return jpeg.left(2) + segment + jpeg.mid(2);
}

// Left half red, right half blue: which way it lies shows at a glance.
inline QImage redLeftBlueRight(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::blue);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width / 2; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
  return image;
}

}  // namespace pictrove
