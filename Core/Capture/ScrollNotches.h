#pragma once
// How many wheel notches to turn for one automatic scroll. A notch moves a
// page by whatever its program chooses, so the first scroll is one notch and
// the rows it appends say how far a notch goes; later scrolls turn the number
// of notches closest to the wanted distance, never so many that two frames
// stop overlapping.
#include <optional>

namespace pictrove {

struct ScrollNotches {
  // Pixels one notch moved the page, the most seen; none before any was seen.
  std::optional<double> pixelsPerNotch;
  // Notches turned since the last frame that appended rows.
  int pending = 0;

  // The notches for a scroll of `wantedPixels` in frames `frameHeight` tall.
  int next(double wantedPixels, int frameHeight) const;
  void turned(int notches) { pending += notches; }
  // A frame appended `rows` after the notches turned since the last one.
  void appended(int rows);
  // A frame that matched nothing: the page may have moved on its own.
  void lost() { pending = 0; }
};

}  // namespace pictrove
