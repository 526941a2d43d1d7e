#pragma once
// Part of the ClipboardWriter (Platform/ClipboardWriter.h) of X11 sessions.
// A screenshot's copy that is its file (FileImageCopy) owns CLIPBOARD from
// an X connection of our own, served by one job on its lane while the copy
// is held: a program's paste is answered there, reading the file as it is
// asked for, never on the GUI thread. As ICCCM has an owner do it: the
// ownership's time comes from a property change, TARGETS and TIMESTAMP are
// answered, and data above the server's request size goes in INCR pieces,
// each one as the requestor deletes the last, each requestor on its own and
// left when it keeps silent past the deadline or its whole transfer takes
// longer than the whole deadline. Another owner (Qt's, for the
// copies of text) ends ours. Only the Markdown the copy makes when asked is
// made on the GUI thread, as its maker needs.
#include <chrono>
#include <cstdint>
#include <memory>

#include <QObject>
#include <QPointer>

#include "Background/Background.h"
#include "Platform/ClipboardReader.h"
#include "Platform/Linux/Clipboard/ClipboardSelection.h"

class QMimeData;

namespace pictrove {

class X11ClipboardOwner final : public QObject, public ClipboardSelection {
 public:
  // The X server is reached on the first copy, through $DISPLAY.
  explicit X11ClipboardOwner(std::chrono::milliseconds deadline = ClipboardReader::deadline,
                             std::chrono::milliseconds wholeDeadline = ClipboardReader::wholeDeadline);
  ~X11ClipboardOwner() override;

  // Until the X server couldn't be reached.
  bool offered() const override;
  void set(QMimeData* data) override;
  // From the copy until another owner takes the selection or ours failed.
  bool holds(const QMimeData* data) const override;
  // Once the server has made us the owner, or refused.
  void whenSet(std::function<void()> done) override;
  // Told once another owner took the selection or ours failed.
  void setLostHandler(std::function<void()> lost) override;
  bool servesFiles() const override { return true; }
  // Only copies that are their file: the others stay with Qt.
  bool takes(const QMimeData& data) const override;

  // What the GUI thread and the serving job share.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<QMimeData> data_;
  std::uint64_t generation_ = 0;
};

}  // namespace pictrove
