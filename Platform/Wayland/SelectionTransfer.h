#pragma once
// Part of the ClipboardWriter and ClipboardReader (Platform/ClipboardWriter.h,
// ClipboardReader.h) of Wayland desktops. The bytes of a selection go
// through a pipe, and the program at the other end may be slow or stopped:
// handing a reader our bytes and taking another owner's never holds up the
// GUI thread.
#include <atomic>
#include <chrono>
#include <memory>

#include <QByteArray>

#include "Platform/ClipboardReader.h"
#include "Platform/Linux/Clipboard/FileImageCopy.h"

class QMimeData;

namespace pictrove {

// Writes `bytes` to `fd` off the GUI thread and closes it; a reader that
// takes nothing for ClipboardReader::deadline is left.
void sendSelectionBytes(int fd, QByteArray bytes);
// The same with the bytes of `file`, opened and read off the GUI thread; the
// reader gets nothing when it is gone or no longer the one copied.
void sendSelectionFile(int fd, CopyFile file);
// Sends a reader what `data` holds as `mimeType`; closes `fd` at once when
// there is nothing (no data, or not in that type).
void sendSelection(int fd, const QMimeData* data, const char* mimeType);

// The read end of a pipe an owner was asked to fill, closed when the last
// copy goes.
class SelectionPipe {
 public:
  // None when no pipe can be made.
  static std::shared_ptr<SelectionPipe> make();
  ~SelectionPipe();
  SelectionPipe(const SelectionPipe&) = delete;
  SelectionPipe& operator=(const SelectionPipe&) = delete;
  // The end the owner writes to, given to the compositor; closed here once
  // the request has been sent.
  int writeEnd() const { return write_; }
  void closeWriteEnd();
  // How a read may end early: the owner silent for `silence`, the whole
  // read past `whole`, more than `limit` bytes, or `changed` set (another
  // program took the selection; none: it isn't followed).
  struct Bounds {
    qsizetype limit = ClipboardReader::largest;
    std::chrono::milliseconds silence = ClipboardReader::deadline;
    std::chrono::milliseconds whole = ClipboardReader::wholeDeadline;
    std::shared_ptr<const std::atomic<bool>> changed;
  };
  // Off the GUI thread: everything until the owner closes its end, or the
  // failure that ended it first.
  ClipboardReader::Bytes readAll(const Bounds& bounds, const Background::Token& token);

 private:
  SelectionPipe(int read, int write) : read_(read), write_(write) {}
  int read_;
  int write_;
};

// Reads `pipe` off the GUI thread and answers `then` on it while `owner` lives.
void receiveSelection(std::shared_ptr<SelectionPipe> pipe, SelectionPipe::Bounds bounds, Background::Guard owner,
                      std::function<void(ClipboardReader::Bytes)> then);

}  // namespace pictrove
