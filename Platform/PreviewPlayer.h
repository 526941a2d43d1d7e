#pragma once
// What the trim window plays its preview with: the desktop's media player,
// or a fake in tests.
#include <memory>

class QWidget;

namespace pictrove {

class PreviewPlayer {
 public:
  virtual ~PreviewPlayer() = default;
  virtual void play() = 0;
  virtual void pause() = 0;
  // To `seconds` exactly, paused or playing as before.
  virtual void seek(double seconds) = 0;
  // Where playback is, in seconds.
  virtual double position() const = 0;
  // The widget the pictures show in, owned by `parent`; made once.
  virtual QWidget* surface(QWidget* parent) = 0;
};

}  // namespace pictrove
