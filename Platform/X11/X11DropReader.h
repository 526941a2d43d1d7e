#pragma once
// Implements DropReader (Platform/DropReader.h).
// A drag from another X11 program, read as XDND has it but on connections
// of our own: XdndSelection is converted the way the clipboard is, at the
// time the source's last message gave (a source may answer for no other),
// so a slow or hostile source holds up no window. Qt's messages of the
// drag are looked at as they come, before Qt handles them: a new XdndEnter
// ends the reads of the drag before. Where Qt isn't on X11, Qt reads.
#include <atomic>
#include <cstdint>
#include <memory>

#include <QAbstractNativeEventFilter>

#include "Platform/DropReader.h"
#include "Platform/X11/X11ClipboardReader.h"

namespace pictrove {

class X11DropReader final : public DropReader, private QAbstractNativeEventFilter {
 public:
  // Made on the GUI thread, after the application.
  explicit X11DropReader(std::chrono::milliseconds silence = ClipboardReader::deadline,
                         std::chrono::milliseconds whole = ClipboardReader::wholeDeadline);
  ~X11DropReader() override;
  X11DropReader(const X11DropReader&) = delete;
  X11DropReader& operator=(const X11DropReader&) = delete;

  void bytes(const QMimeData& data, const std::string& mimeType, qsizetype limit, Background::Guard owner,
             std::function<void(Bytes)> then) override;
  std::uint32_t drag() const override { return drag_->load(); }

 private:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  // The time of the source's last position or drop, and the drags counted.
  std::shared_ptr<std::atomic<std::uint32_t>> time_ = std::make_shared<std::atomic<std::uint32_t>>(0);
  std::shared_ptr<std::atomic<std::uint32_t>> drag_ = std::make_shared<std::atomic<std::uint32_t>>(0);
  std::unique_ptr<X11ClipboardReader> reader_;
  QtDropReader qt_;
  std::uint32_t enter_ = 0, position_ = 0, drop_ = 0;
};

}  // namespace pictrove
