#include "Imaging/FaceDetector.h"

#include <string>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

namespace pictrove::FaceDetector {

namespace {

// Images are searched at most this large; faces smaller than a twentieth of
// that are too small to recognise anyway.
constexpr int searchedSide = 1280;
constexpr int smallestFace = 24;
constexpr const char* cascadeName = "haarcascade_frontalface_default.xml";

// The cascade from the bundle's resources, else the one Debian installs.
std::string cascadePath() {
  QStringList places;
  if (QCoreApplication::instance())
    places << QCoreApplication::applicationDirPath() + "/Resources/cascades/" + cascadeName;
  places << QString("/usr/share/opencv4/haarcascades/") + cascadeName;
  for (const auto& place : places)
    if (QFileInfo(place).isFile()) return place.toStdString();
  return {};
}

// The cascade is loaded for each search (some 15 ms). A classifier kept
// between calls would also keep its working buffers, sized for the largest
// image searched: over 50 MB for a 4K screen, for the rest of the session.
std::variant<std::vector<cv::Rect>, RecognitionError> detect(const cv::Mat& grey) {
  static const std::string path = cascadePath();
  cv::CascadeClassifier cascade;
  try {
    if (path.empty() || !cascade.load(path)) return RecognitionError::facesUnavailable;
  } catch (const cv::Exception&) {
    return RecognitionError::facesUnavailable;
  }
  std::vector<cv::Rect> found;
  try {
    cascade.detectMultiScale(grey, found, 1.1, 5, 0, cv::Size(smallestFace, smallestFace));
  } catch (const cv::Exception&) {
    return RecognitionError::facesFailed;
  }
  return found;
}

}  // namespace

std::variant<std::vector<Rect>, RecognitionError> faces(const QImage& image) {
  std::vector<Rect> out;
  if (image.isNull() || image.width() < 1 || image.height() < 1) return out;
  double factor = std::min(1.0, static_cast<double>(searchedSide) / std::max(image.width(), image.height()));
  QImage opaque(image.size(), QImage::Format_RGB32);
  opaque.fill(Qt::white);
  QPainter(&opaque).drawImage(0, 0, image);
  QImage grey = opaque.convertToFormat(QImage::Format_Grayscale8);
  if (factor < 1)
    grey = grey.scaled(std::max(1, static_cast<int>(image.width() * factor)),
                       std::max(1, static_cast<int>(image.height() * factor)), Qt::IgnoreAspectRatio,
                       Qt::SmoothTransformation);
  if (grey.isNull()) return RecognitionError::facesFailed;
  cv::Mat view(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
               static_cast<std::size_t>(grey.bytesPerLine()));
  cv::Mat equalised;
  try {
    cv::equalizeHist(view, equalised);
  } catch (const cv::Exception&) {
    return RecognitionError::facesFailed;
  }
  auto found = detect(equalised);
  if (auto* error = std::get_if<RecognitionError>(&found)) return *error;
  double back = static_cast<double>(image.width()) / grey.width();
  double backY = static_cast<double>(image.height()) / grey.height();
  for (const auto& r : std::get<std::vector<cv::Rect>>(found))
    out.push_back(Rect(r.x * back, r.y * backY, r.width * back, r.height * backY));
  return out;
}

}  // namespace pictrove::FaceDetector
