#pragma once
// Runs the recording compressor for the notch's drop handler and for
// finished recordings: each video in the background, progress handed to the
// main thread at most 20 times a second, `done` once on the main thread
// while the compressor lives. Its end asks every running compression to
// stop; quitting waits for them.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

#include <QObject>

#include "App/Notch/VideoCompressor.h"
#include "Background/Background.h"

namespace pictrove {

class BackgroundCompressor final : public QObject, public VideoCompressor {
  Q_OBJECT

 public:
  explicit BackgroundCompressor(QObject* parent = nullptr);

  void compress(const std::filesystem::path& source, const RecordingPlan::PostProcessing& settings,
                const std::filesystem::path& folder, const std::string& fileName, std::function<void(double)> progress,
                std::function<void(Outcome)> done) override;

  // Stops every running compression; each still reports `done` once.
  void cancelAll();
  std::size_t running() const { return jobs_.size(); }

  static constexpr std::chrono::milliseconds progressInterval{50};

 private:
  // The running compressions; stopping one, unlike the compressor's end,
  // keeps its answer.
  std::map<std::uint64_t, Background::Job> jobs_;
  std::uint64_t nextId_ = 0;
};

}  // namespace pictrove
