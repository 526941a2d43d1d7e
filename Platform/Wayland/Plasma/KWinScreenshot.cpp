/*
 * Takes screenshots through KWin's D-Bus interface, with the pixels arriving over a pipe rather
 * than in the reply. The public calls differ in method and options and meet in capture(), which
 * sends the pipe's write end along and waits for the answer without blocking. The answer describes
 * the picture; a background job then reads that many bytes and picture() checks them and makes the
 * image. Failures reach the same callback as an outcome, some with a sentence to show.
 */
#include "Platform/Wayland/Plasma/KWinScreenshot.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <cerrno>
#include <chrono>
#include <memory>

#include "Background/Background.h"

namespace pictrove {

namespace {

const QString screenshotService = QStringLiteral("org.kde.KWin.ScreenShot2");
const QString screenshotPath = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString screenshotInterface = QStringLiteral("org.kde.KWin.ScreenShot2");
constexpr int answerWait = 10000;               // ms for KWin's answer
constexpr std::chrono::seconds pixelsWait{10};  // and then for its pixels
// Checked in capture() before readPixels allocates its buffer, so a wild size in the answer can't
// claim endless memory.
constexpr qint64 largest = qint64(1) << 31;     // bytes of one picture at most

// The pipe's read end, closed with its last owner.
struct ReadEnd {
  explicit ReadEnd(int fd) : fd(fd) {}
  ~ReadEnd() {
    if (fd >= 0) ::close(fd);
  }
  // A copy would close the same descriptor a second time, perhaps after it had been given to
  // something else; owners share one ReadEnd instead.
  ReadEnd(const ReadEnd&) = delete;
  ReadEnd& operator=(const ReadEnd&) = delete;
  int fd;
};

// `wanted` bytes from the pipe, or fewer when it ends, the wait passes or
// the job is stopped.
QByteArray readPixels(int fd, qint64 wanted, const Background::Token& token) {
  QByteArray bytes;
  bytes.resize(wanted);
  qint64 got = 0;
  const auto deadline = std::chrono::steady_clock::now() + pixelsWait;
  while (got < wanted && !token.stopRequested() && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Waits in steps of 100 ms, so a stop request or the deadline is noticed even while nothing
    // arrives.
    int ready = ::poll(&p, 1, 100);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) continue;
    ssize_t n = ::read(fd, bytes.data() + got, std::size_t(wanted - got));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero means that every write end is closed and no more will come; below zero is a real error,
    // as the passing ones were retried above.
    if (n <= 0) break;
    got += n;
  }
  // Cuts off the part that was never filled, so that picture() sees the true length and turns down
  // a short read.
  bytes.truncate(got);
  return bytes;
}

// KWin's own error names are compared first because Qt has no type for them, and by type alone
// they would all count as failed. The types below cover a desktop where the service or its method
// isn't there.
KWinScreenshot::Outcome outcomeOf(const QDBusError& error) {
  const QString name = error.name();
  if (name == QStringLiteral("org.kde.KWin.ScreenShot2.Error.NoAuthorized")) return KWinScreenshot::Outcome::refused;
  if (name == QStringLiteral("org.kde.KWin.ScreenShot2.Error.Cancelled")) return KWinScreenshot::Outcome::cancelled;
  if (name == QStringLiteral("org.kde.KWin.ScreenShot2.Error.InvalidWindow")) return KWinScreenshot::Outcome::noWindow;
  switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
      return KWinScreenshot::Outcome::absent;
    default:
      return KWinScreenshot::Outcome::failed;
  }
}

}  // namespace

KWinScreenshot::KWinScreenshot(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

void KWinScreenshot::screen(const QString& output, bool pointer, Done done) {
  capture(QStringLiteral("CaptureScreen"), {output},
          {{QStringLiteral("include-cursor"), pointer}, {QStringLiteral("native-resolution"), true}}, std::move(done));
}

void KWinScreenshot::activeWindow(bool pointer, bool decoration, Done done) {
  capture(QStringLiteral("CaptureActiveWindow"), {},
          {{QStringLiteral("include-cursor"), pointer},
           {QStringLiteral("include-decoration"), decoration},
           {QStringLiteral("native-resolution"), true}},
          std::move(done));
}

void KWinScreenshot::window(const QString& handle, bool pointer, bool decoration, Done done) {
  capture(QStringLiteral("CaptureWindow"), {handle},
          {{QStringLiteral("include-cursor"), pointer},
           {QStringLiteral("include-decoration"), decoration},
           {QStringLiteral("native-resolution"), true}},
          std::move(done));
}

// Finds out whether screenshots are allowed without taking one: taken here means allowed, and no
// image comes with it.
void KWinScreenshot::ask(std::function<void(Outcome)> done) {
  // KWin checks the caller before it looks for the window: a window that
  // can't be there tells a grant (no such window) from a refusal.
  window(QStringLiteral("{00000000-0000-0000-0000-000000000000}"), false, false,
         [done = std::move(done)](Result result) {
           done(result.outcome == Outcome::noWindow ? Outcome::taken : result.outcome);
         });
}

// Gives a null image for whatever doesn't fit: another type, a missing number, an unknown format,
// odd measures or too few bytes. It uses no object state, so the background job can call it.
QImage KWinScreenshot::picture(const QVariantMap& answer, const QByteArray& bytes) {
  if (answer.value(QStringLiteral("type")).toString() != QStringLiteral("raw")) return {};
  bool ok[4] = {};
  const qint64 width = answer.value(QStringLiteral("width")).toLongLong(&ok[0]);
  const qint64 height = answer.value(QStringLiteral("height")).toLongLong(&ok[1]);
  const qint64 stride = answer.value(QStringLiteral("stride")).toLongLong(&ok[2]);
  const qint64 format = answer.value(QStringLiteral("format")).toLongLong(&ok[3]);
  if (!ok[0] || !ok[1] || !ok[2] || !ok[3]) return {};
  if (format <= QImage::Format_Invalid || format >= QImage::NImageFormats) return {};
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return {};
  const int depth = QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel();
  // A row needs its bits rounded up to whole bytes: 1920 pixels of 32 bits need 7680, 10 pixels of
  // 1 bit need 2. The last test keeps the image from reaching past the bytes that arrived.
  if (depth <= 0 || stride < (width * depth + 7) / 8 || stride * height > bytes.size()) return {};
  QImage raw(reinterpret_cast<const uchar*>(bytes.constData()), int(width), int(height), int(stride),
             QImage::Format(format));
  // A copy that owns its pixels (a conversion to the same form would share
  // the bytes'), in the forms the grabs hand on.
  const QImage::Format wanted = raw.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  return raw.format() == wanted ? raw.copy() : raw.convertToFormat(wanted);
}

// Options and write end are added after the method's own arguments, in the order the D-Bus call
// sends them. If the pipe can't be made, done is called before this function returns.
void KWinScreenshot::capture(const QString& method, QVariantList arguments, const QVariantMap& options, Done done) {
  int ends[2];
  // Close-on-exec keeps programs started meanwhile from inheriting the write end, which would hold
  // the pipe open after KWin has finished.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    done({Outcome::failed, {}, "Pictrove couldn't make a pipe for KWin's screenshot."});
    return;
  }
  // Shared by the reply handler and the reading job, so the descriptor stays open until the last
  // of them is gone.
  auto readEnd = std::make_shared<ReadEnd>(ends[0]);
  QDBusMessage call = QDBusMessage::createMethodCall(screenshotService, screenshotPath, screenshotInterface, method);
  {
    // The message holds a copy of the write end until it is answered; ours
    // goes now, so that the pipe ends once KWin is done with it.
    QDBusUnixFileDescriptor writeEnd(ends[1]);
    ::close(ends[1]);
    arguments << options << QVariant::fromValue(writeEnd);
  }
  call.setArguments(arguments);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, answerWait), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, readEnd, done = std::move(done)](QDBusPendingCallWatcher* answered) mutable {
            // Deleted later because this runs inside the watcher's own signal.
            answered->deleteLater();
            QDBusPendingReply<QVariantMap> reply = *answered;
            if (reply.isError()) {
              const QDBusError error = reply.error();
              const Outcome outcome = outcomeOf(error);
              // Stays empty for a refusal, a cancel or a missing service, where the outcome alone
              // tells the caller what happened.
              std::string problem;
              if (outcome == Outcome::noWindow) problem = "That window closed before it could be captured.";
              if (outcome == Outcome::failed)
                problem = "KWin didn't take the screenshot (" + error.message().toStdString() + ").";
              done({outcome, {}, std::move(problem)});
              return;
            }
            const QVariantMap answer = reply.value();
            const qint64 stride = answer.value(QStringLiteral("stride")).toLongLong();
            const qint64 height = answer.value(QStringLiteral("height")).toLongLong();
            // A missing number reads as 0 and ends here too. A stride of 15360 and a height of
            // 2160 pass, with 33177600 bytes to read.
            if (stride <= 0 || height <= 0 || stride * height > largest) {
              done({Outcome::failed, {}, "KWin's screenshot came in a form Pictrove doesn't know."});
              return;
            }
            // Reading may take until pixelsWait has passed, so it is done in the background and
            // not in this handler.
            Background::run(
                Background::pool(), this,
                [readEnd, answer, wanted = stride * height](const Background::Token& token) {
                  return picture(answer, readPixels(readEnd->fd, wanted, token));
                },
                [done = std::move(done)](QImage image) {
                  // A null image stands for a short read, a passed deadline and a form picture()
                  // turned down alike.
                  if (image.isNull())
                    done({Outcome::failed, {}, "KWin's screenshot came incomplete."});
                  else
                    done({Outcome::taken, std::move(image), {}});
                });
          });
}

}  // namespace pictrove
