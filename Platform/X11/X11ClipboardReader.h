#pragma once
// Implements ClipboardReader (Platform/ClipboardReader.h).
// The X11 clipboard read as ICCCM has it, on X connections of our own: the
// owner is asked to convert CLIPBOARD onto a property of a window of ours,
// a large answer comes in INCR pieces. Each read has a connection and a
// window of its own, on a lane of its own while the others are busy, so a
// stalled one holds up no other; it ends when the owner keeps silent past
// the deadline, at the whole read's deadline, past the read's size, or when
// another program takes the clipboard. A drag's selection (XdndSelection)
// is read the same way, at the time its source last told. A read that ended
// early leaves its window to the owner: one still writing pieces writes into
// a window no later read uses. Qt's clipboard waits for the same answers on
// the GUI thread. XWayland's clipboard is Mutter's, served without the
// keyboard.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/ClipboardReader.h"

namespace pictrove {

class X11ClipboardReader final : public ClipboardReader {
 public:
  // Reads side by side, each on a lane and connection of its own; a read
  // asked while all are busy waits for the one that began first.
  static constexpr int readsAtOnce = 4;

  // The selection read: the clipboard, or a drag's. A drag's source answers
  // for the time of its last message (none yet: zero), and a read ends when
  // `drag` counts another drag.
  struct Selection {
    const char* name = "CLIPBOARD";
    std::shared_ptr<const std::atomic<std::uint32_t>> time;
    std::shared_ptr<const std::atomic<std::uint32_t>> drag;
  };

  // The X server is reached on first use, through $DISPLAY. `silence` is
  // the owner's longest wait between two answers, `whole` the whole read's.
  explicit X11ClipboardReader(std::chrono::milliseconds silence = ClipboardReader::deadline,
                              std::chrono::milliseconds whole = ClipboardReader::wholeDeadline);
  X11ClipboardReader(std::chrono::milliseconds silence, std::chrono::milliseconds whole, Selection selection);
  ~X11ClipboardReader() override;
  X11ClipboardReader(const X11ClipboardReader&) = delete;
  X11ClipboardReader& operator=(const X11ClipboardReader&) = delete;

  using ClipboardReader::bytes;
  void types(Background::Guard owner, std::function<void(Types)> then) override;
  void bytes(const std::string& mimeType, qsizetype limit, Background::Guard owner,
             std::function<void(Bytes)> then) override;

  // A connection and its window, kept by the reads that use them.
  struct Link;

 private:
  struct Slot {
    std::shared_ptr<Link> link;
    // Set on the GUI thread as a read is given, cleared by the read as it ends.
    std::shared_ptr<std::atomic<bool>> busy;
    std::string lane;
  };
  // A free slot, or the one whose read began first; GUI thread.
  Slot& slot();

  std::vector<Slot> slots_;
  std::size_t nextBusy_ = 0;
  std::chrono::milliseconds silence_, whole_;
  Selection selection_;
};

}  // namespace pictrove
