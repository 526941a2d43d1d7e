#include "Background/StallWatch.h"

#include <cstdlib>
#include <fstream>

namespace pictrove::Background {

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds period{20};
}  // namespace

StallWatch::StallWatch(std::filesystem::path file) : file_(std::move(file)), started_(Clock::now()), last_(started_) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(period);
  connect(&timer_, &QTimer::timeout, this, &StallWatch::tick);
  timer_.start();
}

std::optional<std::filesystem::path> StallWatch::fileFromEnvironment() {
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

void StallWatch::tick() {
  const auto now = Clock::now();
  const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_);
  last_ = now;
  if (gap <= limit) return;
  const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(now - gap - started_);
  std::ofstream(file_, std::ios::app) << "stall " << gap.count() << " ms at " << at.count() / 1000.0 << " s\n";
}

}  // namespace pictrove::Background
