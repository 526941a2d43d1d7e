#include "Imaging/FaceDetector.h"

#include <memory>
#include <mutex>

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

class Detector {
 public:
  static Detector& shared() {
    static Detector detector;
    return detector;
  }

  std::variant<std::vector<cv::Rect>, RecognitionError> detect(const cv::Mat& grey) {
    std::lock_guard lock(mutex_);
    if (!loaded_) {
      loaded_ = true;
      std::string path = cascadePath();
      try {
        usable_ = !path.empty() && cascade_.load(path);
      } catch (const cv::Exception&) {
        usable_ = false;
      }
    }
    if (!usable_) return RecognitionError::facesUnavailable;
    std::vector<cv::Rect> found;
    try {
      cascade_.detectMultiScale(grey, found, 1.1, 5, 0, cv::Size(smallestFace, smallestFace));
    } catch (const cv::Exception&) {
      return RecognitionError::facesFailed;
    }
    return found;
  }

 private:
  std::mutex mutex_;
  bool loaded_ = false, usable_ = false;
  cv::CascadeClassifier cascade_;
};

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
  auto found = Detector::shared().detect(equalised);
  if (auto* error = std::get_if<RecognitionError>(&found)) return *error;
  double back = static_cast<double>(image.width()) / grey.width();
  double backY = static_cast<double>(image.height()) / grey.height();
  for (const auto& r : std::get<std::vector<cv::Rect>>(found))
    out.push_back(Rect(r.x * back, r.y * backY, r.width * back, r.height * backY));
  return out;
}

}  // namespace pictrove::FaceDetector
