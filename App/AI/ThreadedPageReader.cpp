#include <memory>

#include <QCoreApplication>
#include <QThreadPool>

#include "App/AI/CapturePageReader.h"
#include "Imaging/ImageExporter.h"
#include "Imaging/TextReader.h"

namespace pictrove {

namespace {

class ThreadedPageReader final : public CapturePageReader {
 public:
  void read(const std::filesystem::path& path, std::function<void(PageReading)> done) override {
    std::weak_ptr<int> alive = alive_;
    QThreadPool::globalInstance()->start([path, done = std::move(done), alive]() mutable {
      PageReading reading;
      if (auto image = ImageExporter::load(path)) {
        auto result = TextReader::read(*image, true);
        if (auto* page = std::get_if<RecognizedPage>(&result)) {
          reading.outcome = PageReading::Outcome::read;
          reading.page = std::move(*page);
        } else {
          reading.outcome = PageReading::Outcome::notRead;
        }
      }
      // Answered on the main thread, where the reader is also destroyed, so
      // the check there cannot race.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [done = std::move(done), reading = std::move(reading), alive] {
            if (alive.lock()) done(reading);
          },
          Qt::QueuedConnection);
    });
  }

 private:
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace

std::unique_ptr<CapturePageReader> makeThreadedPageReader() { return std::make_unique<ThreadedPageReader>(); }

}  // namespace pictrove
