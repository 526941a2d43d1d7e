#include "Platform/Wayland/SelectionTransfer.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include <QMimeData>

#include "Background/Background.h"
#include "Platform/Wayland/wlroots/DataControlSelection.h"

namespace pictrove {

namespace {

// Writes all of `bytes` to the reader's end and closes it. A reader that
// goes away early breaks the pipe: that write fails, and the signal it
// raises is taken here instead of ending the program.
void writeAll(int fd, const QByteArray& bytes) {
  sigset_t pipe, before;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &before);
  // The compositor may hand a descriptor that doesn't block: wait for room.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  qsizetype done = 0;
  bool broken = false;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken = errno == EPIPE;
      break;
    }
    done += n;
  }
  ::close(fd);
  if (broken) {
    timespec none{0, 0};
    sigtimedwait(&pipe, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

void sendSelectionBytes(int fd, QByteArray bytes) {
  // A reader may take its time: the GUI thread doesn't wait for it.
  Background::run(Background::lane("Clipboard transfers"), [fd, bytes = std::move(bytes)] { writeAll(fd, bytes); });
}

void sendSelection(int fd, const QMimeData* data, const char* mimeType) {
  std::optional<QByteArray> bytes;
  if (data != nullptr) bytes = DataControlSelection::bytesFor(*data, QString::fromUtf8(mimeType));
  if (!bytes) {
    ::close(fd);
    return;
  }
  sendSelectionBytes(fd, std::move(*bytes));
}

}  // namespace pictrove
