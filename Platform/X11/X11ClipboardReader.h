#pragma once
// Implements ClipboardReader (Platform/ClipboardReader.h).
// The X11 clipboard read as ICCCM has it, on an X connection of our own
// that only this reader's jobs use, one at a time on their lane: the owner
// is asked to convert CLIPBOARD onto a property of a window of ours, a
// large answer comes in INCR pieces, and an owner that keeps silent past
// the deadline is left. Qt's clipboard waits for the same answers on the
// GUI thread. XWayland's clipboard is Mutter's, served without the keyboard.
#include <chrono>
#include <memory>

#include "Platform/ClipboardReader.h"

namespace pictrove {

class X11ClipboardReader final : public ClipboardReader {
 public:
  // The X server is reached on first use, through $DISPLAY.
  explicit X11ClipboardReader(std::chrono::milliseconds deadline = ClipboardReader::deadline);
  ~X11ClipboardReader() override;
  X11ClipboardReader(const X11ClipboardReader&) = delete;
  X11ClipboardReader& operator=(const X11ClipboardReader&) = delete;

  void types(Background::Guard owner, std::function<void(Types)> then) override;
  void bytes(const std::string& mimeType, Background::Guard owner, std::function<void(Bytes)> then) override;

  // The connection and its window, kept by the jobs that use them.
  struct Link;

 private:
  std::shared_ptr<Link> link_;
  std::chrono::milliseconds deadline_;
};

}  // namespace pictrove
