#pragma once
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>

namespace pictrove::GifEncoder {

// A GIF89a that loops forever, every frame shown for `delayCentiseconds`,
// all frames sharing one 256-colour palette. Nothing without frames or when
// quantising fails.
std::optional<QByteArray> encode(const std::vector<QImage>& frames, int delayCentiseconds);

// A GIF89a that loops forever, written into an open file a frame at a time,
// so memory holds about one frame however long the animation is. The first
// frame's colours make the global palette; after it, a frame stores only the
// rectangle around the pixels that changed, with the unchanged ones inside it
// transparent, in the global palette while that holds their colours about as
// faithfully as it holds the first frame's, and in a palette of its own
// otherwise. Pixels take their palette's nearest colour, with error diffusion
// only where a palette is too coarse for smooth colour. Every call answers
// false once anything failed.
class Writer {
 public:
  // Writes to `fd`, which stays the caller's; every frame is `width` × `height`.
  Writer(int fd, int width, int height);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  bool add(const QImage& frame, int delayCentiseconds);
  // The trailer; false when any byte could not be written.
  bool finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pictrove::GifEncoder
