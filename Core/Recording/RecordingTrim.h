#pragma once
// The kept range of the trim window: snapping to the clip's edges and to
// frames, the shortest range, the track and the filmstrip.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove {

struct RecordingTrim {
  // The kept range is never shorter than this, unless the recording is.
  static constexpr double shortestClip = 0.5;
  // A time this close to either edge snaps onto the edge.
  static constexpr double edgeSnap = 0.15;
  static constexpr double fallbackFrameRate = 30;
  static constexpr double maximumFrameRate = 240;

  double duration = 0;   // seconds, finite, at least 0
  double frameRate = fallbackFrameRate;
  double start = 0;
  double end = 0;

  // The whole recording; unusable durations count as 0, unusable rates as 30.
  RecordingTrim(double duration, double frameRate);

  double frameDuration() const { return 1 / frameRate; }
  double minimumLength() const;
  double length() const { return end - start; }
  bool isWholeRecording() const { return start <= 0 && end >= duration; }

  std::int64_t frame(double seconds) const;
  double snapped(double seconds) const;
  // The start never comes closer to the end than the shortest range.
  void moveStart(double seconds);
  void moveEnd(double seconds);
  // Playback outside the kept range goes back to its start.
  double playhead(double playerTime) const;
  double position(double seconds, double width) const;
  double time(double x, double width) const;

  // The middle of each of `count` equal slices.
  static std::vector<double> filmstripTimes(double duration, std::int64_t count);
  // "1:05.3": minutes, seconds and tenths.
  static std::string label(double seconds);
  // The file name of `path` without its extension, and " trimmed".
  static std::string trimmedBaseName(std::string_view path);

  friend bool operator==(const RecordingTrim&, const RecordingTrim&) = default;
};

}  // namespace pictrove
