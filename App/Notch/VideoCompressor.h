#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "Core/Recording/RecordingPlan.h"

namespace pictrove {

// Shrinks a video towards a size goal. `progress` may be called from any
// thread; `done` is called once, on the main thread.
class VideoCompressor {
 public:
  struct Result {
    std::filesystem::path file;
    std::int64_t bytes = 0;
    bool metTarget = true;
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
  };
  // A user-facing sentence when compression failed.
  using Outcome = std::variant<Result, std::string>;

  virtual ~VideoCompressor() = default;
  virtual void compress(const std::filesystem::path& source, const RecordingPlan::PostProcessing& settings,
                        const std::filesystem::path& folder, const std::string& fileName,
                        std::function<void(double)> progress, std::function<void(Outcome)> done) = 0;
};

}  // namespace pictrove
