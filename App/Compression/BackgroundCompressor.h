#pragma once
// Runs the recording compressor for the notch's drop handler: each video on
// a worker thread of its own, progress handed to the main thread at most 20
// times a second, `done` once on the main thread. Destroying it (at quit)
// stops every running compression and waits for it to end.
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <thread>

#include <QObject>

#include "App/Notch/VideoCompressor.h"
#include "Engine/Core/CompressionSettings.h"

namespace pictrove {

class BackgroundCompressor final : public QObject, public VideoCompressor {
  Q_OBJECT

 public:
  explicit BackgroundCompressor(QObject* parent = nullptr);
  ~BackgroundCompressor() override;

  void compress(const std::filesystem::path& source, const RecordingPlan::PostProcessing& settings,
                const std::filesystem::path& folder, const std::string& fileName, std::function<void(double)> progress,
                std::function<void(Outcome)> done) override;

  // Stops every running compression; each still reports `done` once.
  void cancelAll();
  std::size_t running() const { return jobs_.size(); }

  static constexpr std::chrono::milliseconds progressInterval{50};

 private:
  struct Job {
    std::uint64_t id = 0;
    std::jthread thread;
  };
  void finished(std::uint64_t id);

  std::list<Job> jobs_;
  std::uint64_t nextId_ = 0;
};

}  // namespace pictrove
