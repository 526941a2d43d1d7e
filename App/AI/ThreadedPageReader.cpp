/*
 * Reads the text of a capture on the background pool, so the caller isn't blocked, and passes the
 * reading to the callback through an owner that is a member of the reader.
 */
#include <memory>

#include "App/AI/CapturePageReader.h"
#include "Background/Background.h"
#include "Imaging/TextReader.h"

namespace pictrove {

namespace {

class ThreadedPageReader final : public CapturePageReader {
 public:
  void read(const std::filesystem::path& path, std::function<void(PageReading)> done) override {
    Background::run(
        Background::pool(), owner_,
        [path] {
          PageReading reading;
          // Three endings: a page is moved into the reading, an error gives notRead, and an empty
          // result leaves the reading's default outcome.
          if (auto result = TextReader::readFile(path, true)) {
            if (auto* page = std::get_if<RecognizedPage>(&*result)) {
              reading.outcome = PageReading::Outcome::read;
              reading.page = std::move(*page);
            } else {
              reading.outcome = PageReading::Outcome::notRead;
            }
          }
          return reading;
        },
        std::move(done));
  }

 private:
  // Ended with the reader, on the GUI thread: no answer comes after it.
  Background::Owner owner_;
};

}  // namespace

std::unique_ptr<CapturePageReader> makeThreadedPageReader() { return std::make_unique<ThreadedPageReader>(); }

}  // namespace pictrove
