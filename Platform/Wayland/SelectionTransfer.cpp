#include "Platform/Wayland/SelectionTransfer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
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

std::shared_ptr<SelectionPipe> SelectionPipe::make() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return nullptr;
  return std::shared_ptr<SelectionPipe>(new SelectionPipe(ends[0], ends[1]));
}

SelectionPipe::~SelectionPipe() {
  closeWriteEnd();
  ::close(read_);
}

void SelectionPipe::closeWriteEnd() {
  if (write_ >= 0) ::close(write_);
  write_ = -1;
}

ClipboardReader::Bytes SelectionPipe::readAll(std::chrono::milliseconds deadline, const Background::Token& token) {
  using Clock = std::chrono::steady_clock;
  using Failure = ClipboardReader::Failure;
  QByteArray bytes;
  auto end = Clock::now() + deadline;
  char buffer[1 << 16];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0 || token.stopRequested()) return Failure::noAnswer;
    // In slices, so that a stop is seen soon.
    pollfd ready{read_, POLLIN, 0};
    int n = ::poll(&ready, 1, int(std::min<std::int64_t>(left.count(), 100)));
    if (n < 0 && errno != EINTR) return Failure::unreachable;
    if (n <= 0) continue;
    ssize_t got = ::read(read_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return Failure::unreachable;
    if (got == 0) return bytes;
    if (bytes.size() + got > ClipboardReader::largest) return Failure::tooLarge;
    bytes.append(buffer, qsizetype(got));
    // Silence is counted from the last piece.
    end = Clock::now() + deadline;
  }
}

void receiveSelection(std::shared_ptr<SelectionPipe> pipe, std::chrono::milliseconds deadline, Background::Guard owner,
                      std::function<void(ClipboardReader::Bytes)> then) {
  pipe->closeWriteEnd();
  Background::run(
      Background::pool(), owner,
      [pipe, deadline](const Background::Token& token) { return pipe->readAll(deadline, token); }, std::move(then));
}

}  // namespace pictrove
