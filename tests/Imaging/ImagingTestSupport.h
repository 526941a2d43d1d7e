#pragma once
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

}  // namespace pictrove
