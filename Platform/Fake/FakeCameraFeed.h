#pragma once
#include <memory>

#include "Platform/CameraFeed.h"

namespace pictrove {

// A camera a test feeds by hand; none when `camera` is false.
struct FakeCameraFeed final : CameraFeed {
  struct Log {
    bool camera = true;
    int starts = 0, stops = 0;
    FakeCameraFeed* feed = nullptr;
  };
  std::shared_ptr<Log> log;
  explicit FakeCameraFeed(std::shared_ptr<Log> l) : log(std::move(l)) { log->feed = this; }
  ~FakeCameraFeed() override { log->feed = nullptr; }
  void start() override { ++log->starts; }
  void stop() override { ++log->stops; }
  bool hasCamera() const override { return log->camera; }
};

}  // namespace pictrove
