/*
 * Keeps a start and end inside a recording while the user drags them. Each move first snaps the
 * time to an edge or frame, then holds it at least minimumLength from the other end, so start and
 * end stay ordered and within the duration. position and time convert between seconds and track
 * width for drawing and dragging.
 */
#include "Core/Recording/RecordingTrim.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Core/Base/Saturating.h"

namespace pictrove {

// The parameters hide the members, so end reads this->duration to get the cleaned value; duration
// must stay declared before end.
RecordingTrim::RecordingTrim(double duration, double frameRate)
    : duration(std::isfinite(duration) && duration > 0 ? duration : 0),
      frameRate(std::isfinite(frameRate) && frameRate >= 1 ? std::min(frameRate, maximumFrameRate)
                                                            : fallbackFrameRate),
      start(0),
      end(this->duration) {}

double RecordingTrim::minimumLength() const { return std::min(duration, std::max(frameDuration(), shortestClip)); }

std::int64_t RecordingTrim::frame(double seconds) const {
  return Saturating::rounded(std::max(0.0, seconds) * frameRate);
}

double RecordingTrim::snapped(double seconds) const {
  // Non-finite times, even positive infinity, go to the start.
  if (!std::isfinite(seconds) || seconds <= edgeSnap) return 0;
  if (seconds >= duration - edgeSnap) return duration;
  return std::min(std::round(seconds * frameRate) / frameRate, duration);
}

void RecordingTrim::moveStart(double seconds) {
  double s = snapped(seconds);
  double latest = end - minimumLength();
  // Rounds down to a frame, since rounding up would make the range too short. The tiny slack keeps
  // a product such as 284.9999999999 from losing a whole frame.
  if (s > latest) s = std::max(0.0, std::floor(latest * frameRate + 0.000000001) / frameRate);
  start = std::max(0.0, s);
}

void RecordingTrim::moveEnd(double seconds) {
  double e = snapped(seconds);
  double earliest = start + minimumLength();
  // Mirrors moveStart: rounds up to a frame to keep the shortest length, and stops at the
  // duration.
  if (e < earliest) e = std::min(duration, std::ceil(earliest * frameRate - 0.000000001) / frameRate);
  end = std::min(duration, e);
}

double RecordingTrim::playhead(double playerTime) const {
  // The end itself is outside the range, so playback reaching it returns to start.
  return std::isfinite(playerTime) && start <= playerTime && playerTime < end ? playerTime : start;
}

double RecordingTrim::position(double seconds, double width) const {
  if (!(duration > 0)) return 0;
  return width * std::clamp(seconds / duration, 0.0, 1.0);
}

double RecordingTrim::time(double x, double width) const {
  if (!(width > 0)) return 0;
  return duration * std::clamp(x / width, 0.0, 1.0);
}

std::vector<double> RecordingTrim::filmstripTimes(double duration, std::int64_t count) {
  std::vector<double> times;
  if (count <= 0 || !std::isfinite(duration) || duration <= 0) return times;
  times.reserve(static_cast<std::size_t>(count));
  // Ten seconds in 4 slices gives 1.25, 3.75, 6.25 and 8.75.
  for (std::int64_t i = 0; i < count; ++i) times.push_back((static_cast<double>(i) + 0.5) * duration / count);
  return times;
}

std::string RecordingTrim::label(double seconds) {
  // Rounding to tenths before splitting carries over correctly: 59.96 becomes 600 tenths and shows
  // "1:00.0", not "0:60.0".
  std::int64_t tenths = std::isfinite(seconds) ? std::max<std::int64_t>(0, Saturating::rounded(seconds * 10)) : 0;
  char text[64];
  std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ".%" PRId64, tenths / 600, tenths / 10 % 60, tenths % 10);
  return text;
}

std::string RecordingTrim::trimmedBaseName(std::string_view path) {
  return std::filesystem::path(path).stem().string() + " trimmed";
}

}  // namespace pictrove
