/*
 * Turns one answer of the screenshot portal into an image in memory. `take` sends the request and
 * sorts out how it ended; on success it hands the answer's address to `readAndRemove` on a
 * background lane, and the outcome goes back to the caller's `done`. The file is tied to its open
 * descriptor from the first check to the removal, so the name alone is never trusted to mean the
 * same file.
 */
#include "Platform/Wayland/PortalScreenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QUrl>

#include "Background/Background.h"
#include "Platform/Wayland/PortalRequest.h"

namespace pictrove {

namespace {

// Bounds the file's size on disk, since the whole of it is read into memory before decoding. A
// file of exactly this size is still read.
constexpr qint64 largestStill = qint64(1) << 30;

const char* unreadable = "The desktop's screenshot couldn't be read.";

// Removes the file read, and nothing else: not one that took its name since.
void removeSame(const QByteArray& path, const struct stat& read) {
  struct stat now {};
  // `lstat` looks at the name itself, so a link put there meanwhile shows its own inode and is
  // left alone. Device and inode are compared together because inode numbers are unique only
  // within one file system.
  if (::lstat(path.constData(), &now) == 0 && now.st_dev == read.st_dev && now.st_ino == read.st_ino)
    ::unlink(path.constData());
}

}  // namespace

std::variant<QImage, std::string> PortalScreenshot::readAndRemove(const QString& uri) {
  QUrl url(uri);
  if (!url.isValid() || !url.isLocalFile()) return std::string(unreadable);
  const QByteArray path = QFile::encodeName(url.toLocalFile());
  // `O_NOFOLLOW` makes the open fail when the last part of the path is a link.
  int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::string(unreadable);
  struct stat st {};
  // Asked of the descriptor, not the path, so the answer is about the file that will be read.
  // Something other than a regular file is left where it is.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::string(unreadable);
  }
  if (st.st_size > largestStill) {
    ::close(fd);
    removeSame(path, st);
    return std::string(unreadable);
  }
  QByteArray bytes;
  bytes.resize(qsizetype(st.st_size));
  qsizetype got = 0;
  // A read may return less than asked for, so it goes on from `got`. An interrupted read is
  // repeated; an end of file or another error stops the loop.
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  ::close(fd);
  // Removed before decoding, so a file that turns out not to be a picture goes too.
  removeSame(path, st);
  // Drops the tail that was never filled when the loop stopped early.
  bytes.truncate(got);
  QImage image = QImage::fromData(bytes);
  if (image.isNull()) return std::string(unreadable);
  return image;
}

void PortalScreenshot::take(bool interactive, std::function<void(Result)> done) {
  QVariantMap options{{QStringLiteral("interactive"), interactive}, {QStringLiteral("modal"), interactive}};
  PortalRequest::call(
      QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"), {QString()}, options, this,
      [this, interactive, done = std::move(done)](const PortalResponse& response) mutable {
        Result result;
        switch (response.outcome) {
          case PortalResponse::Outcome::success: break;
          case PortalResponse::Outcome::cancelled:
            // Without a picker of its own, the desktop's only question is
            // whether Pictrove may take screenshots.
            if (interactive) result.cancelled = true;
            else result.error = CaptureError::permissionMissing();
            return done(std::move(result));
          case PortalResponse::Outcome::ended:
            result.error = CaptureError::failed("The desktop didn't take the screenshot.");
            return done(std::move(result));
          case PortalResponse::Outcome::unreachable:
            result.error = CaptureError::failed(
                "Pictrove takes screenshots on Wayland through the desktop's screenshot portal, which isn't "
                "answering. Install xdg-desktop-portal with your desktop's own portal (xdg-desktop-portal-gnome, "
                "-kde or -wlr).");
            return done(std::move(result));
        }
        // The file is the desktop's answer: read and removed even when
        // nobody waits for the picture any more.
        QString uri = response.results.value(QStringLiteral("uri")).toString();
        // The work holds only its own copy of the address and calls a static function, so it uses
        // nothing of this object from the other thread.
        Background::run(
            Background::lane("Screenshot portal"), this, [uri] { return readAndRemove(uri); },
            [done = std::move(done)](std::variant<QImage, std::string> read) {
              Result result;
              if (auto* image = std::get_if<QImage>(&read)) result.image = std::move(*image);
              else result.error = CaptureError::failed(std::get<std::string>(read));
              done(std::move(result));
            });
      });
}

}  // namespace pictrove
