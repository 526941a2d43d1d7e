#include "Platform/Wayland/Portals/PortalScreenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include "Background/Background.h"
#include "Platform/Wayland/Portals/PermissionStore.h"
#include "Platform/Wayland/Portals/PortalRequest.h"

namespace pictrove {

namespace {

constexpr qint64 largestStill = qint64(1) << 30;

const char* unreadable = "The desktop's screenshot couldn't be read.";
// A file's time may lag the clock by a tick of the file system's.
constexpr std::chrono::seconds clockSlack{2};

bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

bool inPlace(const std::filesystem::path& file, const PortalScreenshot::Place& place) {
  const std::filesystem::path parent = file.parent_path();
  for (const auto& folder : place.folders)
    if (sameFolder(parent, folder)) return true;
  return !place.pictures.empty() && sameFolder(parent.parent_path(), place.pictures);
}

// Removes the file read, and nothing else: not one that took its name since.
void removeSame(const QByteArray& path, const struct stat& read) {
  struct stat now {};
  if (::lstat(path.constData(), &now) == 0 && now.st_dev == read.st_dev && now.st_ino == read.st_ino)
    ::unlink(path.constData());
}

}  // namespace

PortalScreenshot::Place PortalScreenshot::stillPlace(std::chrono::system_clock::time_point since) {
  Place place;
  place.since = since;
  auto path = [](const QString& folder) { return std::filesystem::path(QFile::encodeName(folder).toStdString()); };
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty()) place.pictures = path(pictures);
  for (const QString& folder : {pictures, QDir::homePath(), QDir::tempPath(), QStringLiteral("/tmp")})
    if (!folder.isEmpty()) place.folders.push_back(path(folder));
  return place;
}

std::variant<QImage, std::string> PortalScreenshot::readAndRemove(const QString& uri, const Place& place) {
  QUrl url(uri);
  if (!url.isValid() || !url.isLocalFile()) return std::string(unreadable);
  const QByteArray path = QFile::encodeName(url.toLocalFile());
  if (!inPlace(std::filesystem::path(path.toStdString()), place)) return std::string(unreadable);
  int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string(unreadable);
  struct stat st {};
  // The portal's still is new, ours, and has no other name.
  const auto since = std::chrono::system_clock::to_time_t(place.since - clockSlack);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
      st.st_mtim.tv_sec < since) {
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
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  ::close(fd);
  removeSame(path, st);
  bytes.truncate(got);
  QImage image = QImage::fromData(bytes);
  if (image.isNull()) return std::string(unreadable);
  return image;
}

void PortalScreenshot::take(bool interactive, std::function<void(Result)> done) {
  QVariantMap options{{QStringLiteral("interactive"), interactive}, {QStringLiteral("modal"), interactive}};
  const auto asked = std::chrono::system_clock::now();
  PortalRequest* request = PortalRequest::call(
      QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"), {QString()}, options, this,
      [this, interactive, asked, done = std::move(done)](const PortalResponse& response) mutable {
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
            if (interactive) {
              result.error = CaptureError::failed("The desktop didn't take the screenshot.");
              return done(std::move(result));
            }
            // The portal ends the request this way both when the person
            // refuses in its dialog and when it remembers a refusal; its
            // permission store tells those from a failure.
            return PermissionStore::lookup(
                QStringLiteral("screenshot"), QStringLiteral("screenshot"), this,
                [done = std::move(done)](PermissionStore::Answer answer) {
                  Result refused;
                  refused.error = answer == PermissionStore::Answer::no
                                      ? CaptureError::permissionMissing()
                                      : CaptureError::failed("The desktop didn't take the screenshot.");
                  done(std::move(refused));
                });
          case PortalResponse::Outcome::unreachable:
            result.error = CaptureError::failed(
                "Pictrove takes screenshots on Wayland through the desktop's screenshot portal, which isn't "
                "answering. Install xdg-desktop-portal with your desktop's own portal (xdg-desktop-portal-gnome, "
                "-kde or -wlr).");
            return done(std::move(result));
          case PortalResponse::Outcome::unanswered:
            result.error = CaptureError::failed(response.detail.toStdString());
            return done(std::move(result));
        }
        // The file is the desktop's answer: read and removed even when
        // nobody waits for the picture any more.
        QString uri = response.results.value(QStringLiteral("uri")).toString();
        Background::run(
            Background::lane("Screenshot portal"), this, [uri, asked] { return readAndRemove(uri, stillPlace(asked)); },
            [done = std::move(done)](std::variant<QImage, std::string> read) {
              Result result;
              if (auto* image = std::get_if<QImage>(&read)) result.image = std::move(*image);
              else result.error = CaptureError::failed(std::get<std::string>(read));
              done(std::move(result));
            });
      },
      wait_);
  // Without a picker the desktop asks only a person it remembers no answer
  // of: once the store has one, a long silence is no dialog but a portal
  // that lost the request.
  if (!interactive)
    PermissionStore::lookup(QStringLiteral("screenshot"), QStringLiteral("screenshot"), request,
                            [request, unasked = unasked_](PermissionStore::Answer answer) {
                              if (answer == PermissionStore::Answer::yes || answer == PermissionStore::Answer::no)
                                request->nobodyAsked(unasked);
                            });
}

}  // namespace pictrove
