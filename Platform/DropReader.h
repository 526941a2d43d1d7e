#pragma once
// What a drag from another program offers, read without the GUI thread
// waiting for that program: asked off the GUI thread and given up on once
// the source kept silent for the clipboard's deadline, once the whole read
// took longer than its whole deadline, once it sent more than the read
// takes, or once another drag began. Qt's own reading of a drag waits on the
// GUI thread, with no deadline for the whole and no size limit.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include <QByteArray>
#include <QMimeData>

#include "Background/Background.h"
#include "Platform/ClipboardReader.h"

namespace pictrove {

class DropReader {
 public:
  using Failure = ClipboardReader::Failure;
  using Bytes = ClipboardReader::Bytes;

  virtual ~DropReader() = default;

  // The bytes of `mimeType` in the drag `data` describes, the one over a
  // window of ours now; asked from the handling of its enter or drop. At
  // most `limit` bytes: more is tooLarge. The answer comes on the GUI thread
  // while `owner` lives, never before the call returns.
  virtual void bytes(const QMimeData& data, const std::string& mimeType, qsizetype limit, Background::Guard owner,
                     std::function<void(Bytes)> then) = 0;
  // Changes with each drag another program begins over a window of ours,
  // where the reader tells one from the next: Qt carries a drag whose
  // source vanished mid-way on into the next one's, with no new enter.
  // Always 0 where it can't tell.
  virtual std::uint32_t drag() const { return 0; }
};

// Qt's own read, for where there is no other way to a drag's data: it waits
// on the GUI thread for the drag's source.
class QtDropReader final : public DropReader {
 public:
  void bytes(const QMimeData& data, const std::string& mimeType, qsizetype limit, Background::Guard owner,
             std::function<void(Bytes)> then) override {
    const QString type = QString::fromStdString(mimeType);
    Bytes answer = Failure::notOffered;
    if (data.hasFormat(type)) {
      QByteArray read = data.data(type);
      answer = read.size() > limit ? Bytes(Failure::tooLarge) : Bytes(std::move(read));
    }
    Background::run(
        Background::pool(), owner, [answer = std::move(answer)] { return answer; }, std::move(then));
  }
};

}  // namespace pictrove
