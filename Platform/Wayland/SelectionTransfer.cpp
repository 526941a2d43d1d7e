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
#include "Platform/Linux/Clipboard/FileImageCopy.h"
#include "Platform/Wayland/SelectionOffer.h"

namespace pictrove {

namespace {

using Clock = std::chrono::steady_clock;

// Where the bytes a reader is sent come from: bytes held, or a file read a
// piece at a time.
struct Source {
  QByteArray bytes;
  std::optional<CopyFileReader> file;
  qsizetype sent = 0;

  // The next bytes to write, empty at the end; none when the file failed.
  std::optional<QByteArray> next() {
    constexpr qsizetype piece = qsizetype(1) << 16;
    if (file) return file->next(piece);
    QByteArray out = bytes.mid(sent, piece);
    sent += out.size();
    return out;
  }
};

// Writes all of `source` to the reader's end and closes it. The end is
// made non-blocking and waited on in slices: a reader that takes nothing
// for the deadline is left, and a stop is seen soon. A reader that goes
// away early breaks the pipe: that write fails, and the signal it raises is
// taken here instead of ending the program.
void writeAll(int fd, Source source, const Background::Token& token) {
  sigset_t pipe, before;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &before);
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  bool broken = false;
  auto end = Clock::now() + ClipboardReader::deadline;
  std::optional<QByteArray> piece = source.next();
  qsizetype done = 0;
  while (piece && !piece->isEmpty() && !token.stopRequested()) {
    if (done == piece->size()) {
      piece = source.next();
      done = 0;
      continue;
    }
    ssize_t n = ::write(fd, piece->constData() + done, std::size_t(piece->size() - done));
    if (n > 0) {
      done += n;
      // Silence is counted from the last bytes taken.
      end = Clock::now() + ClipboardReader::deadline;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      broken = errno == EPIPE;
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) break;
    pollfd room{fd, POLLOUT, 0};
    ::poll(&room, 1, int(std::min<std::int64_t>(left.count(), 100)));
  }
  ::close(fd);
  if (broken) {
    timespec none{0, 0};
    sigtimedwait(&pipe, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void sendSource(int fd, Source source) {
  // A reader may take its time, or never read: the GUI thread doesn't wait
  // for it, and one reader doesn't hold up the next.
  Background::run(Background::pool(), [fd, source = std::move(source)](const Background::Token& token) mutable {
    writeAll(fd, std::move(source), token);
  });
}

}  // namespace

void sendSelectionBytes(int fd, QByteArray bytes) { sendSource(fd, Source{std::move(bytes), std::nullopt}); }

void sendSelectionFile(int fd, CopyFile file) {
  Background::run(Background::pool(), [fd, file = std::move(file)](const Background::Token& token) {
    std::optional<CopyFileReader> reader = CopyFileReader::open(file, ClipboardReader::largest);
    // Gone or no longer the one copied: the reader gets nothing.
    if (!reader) return (void)::close(fd);
    writeAll(fd, Source{{}, std::move(reader)}, token);
  });
}

void sendSelection(int fd, const QMimeData* data, const char* mimeType) {
  const QString type = QString::fromUtf8(mimeType);
  if (std::optional<CopyFile> file = FileImageCopy::fileOf(data, type))
    return sendSelectionFile(fd, std::move(*file));
  std::optional<QByteArray> bytes;
  if (data != nullptr) bytes = SelectionOffer::bytes(*data, type);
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

ClipboardReader::Bytes SelectionPipe::readAll(const Bounds& bounds, const Background::Token& token) {
  using Failure = ClipboardReader::Failure;
  QByteArray bytes;
  const auto whole = Clock::now() + bounds.whole;
  auto silent = Clock::now() + bounds.silence;
  char buffer[1 << 16];
  for (;;) {
    if (bounds.changed && bounds.changed->load()) return Failure::changed;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(silent, whole) - Clock::now());
    if (left.count() <= 0 || token.stopRequested()) return Failure::noAnswer;
    // In slices, so that a stop or a new owner is seen soon.
    pollfd ready{read_, POLLIN, 0};
    int n = ::poll(&ready, 1, int(std::min<std::int64_t>(left.count(), 100)));
    if (n < 0 && errno != EINTR) return Failure::unreachable;
    if (n <= 0) continue;
    ssize_t got = ::read(read_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return Failure::unreachable;
    if (got == 0) return bytes;
    if (bytes.size() + got > std::min(bounds.limit, ClipboardReader::largest)) return Failure::tooLarge;
    bytes.append(buffer, qsizetype(got));
    // Silence is counted from the last piece.
    silent = Clock::now() + bounds.silence;
  }
}

void receiveSelection(std::shared_ptr<SelectionPipe> pipe, SelectionPipe::Bounds bounds, Background::Guard owner,
                      std::function<void(ClipboardReader::Bytes)> then) {
  pipe->closeWriteEnd();
  Background::run(
      Background::pool(), owner,
      [pipe, bounds = std::move(bounds)](const Background::Token& token) { return pipe->readAll(bounds, token); },
      std::move(then));
}

}  // namespace pictrove
