#pragma once
// Where a recording file that has just been written is handed on, as the
// recorder hands on its own: the after-capture plan for recordings, the
// history and Quick Access.
#include <filesystem>

#include <QSize>

namespace pictrove {

class FinishedRecordings {
 public:
  virtual ~FinishedRecordings() = default;
  virtual void recordingFinished(const std::filesystem::path& file, QSize pixelSize) = 0;
};

}  // namespace pictrove
