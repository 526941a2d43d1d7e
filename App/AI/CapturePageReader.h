#pragma once
// Loads a capture's image and reads its text away from the main thread, then
// answers on the main thread.
#include <filesystem>
#include <functional>
#include <memory>

#include "Core/AI/RecognizedPage.h"

namespace pictrove {

struct PageReading {
  enum class Outcome { notLoaded, notRead, read };
  Outcome outcome = Outcome::notLoaded;
  RecognizedPage page;  // when read
};

class CapturePageReader {
 public:
  virtual ~CapturePageReader() = default;
  // `done` runs later on the main thread, and never once the reader is gone.
  virtual void read(const std::filesystem::path& path, std::function<void(PageReading)> done) = 0;
};

// The image loader and text reader of the imaging library on the global
// thread pool, with language correction.
std::unique_ptr<CapturePageReader> makeThreadedPageReader();

}  // namespace pictrove
