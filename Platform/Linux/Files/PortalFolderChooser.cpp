/*
 * Asks the portal for one folder and reports it as chosen, cancelled or unavailable. `choose`
 * builds the request, the reply's URI goes through `localPath`, and a pool thread then checks that
 * the path is a folder before `done` is called. An answer that fails either check is reported as
 * cancelled; unavailable is kept for a portal that can't be reached.
 */
#include "Platform/Linux/Files/PortalFolderChooser.h"

#include <chrono>
#include <system_error>

#include <QUrl>

#include "Background/Background.h"
#include "Platform/Wayland/Portals/PortalRequest.h"

namespace pictrove {

namespace {
// A person may browse a long while before choosing.
constexpr std::chrono::milliseconds browsing = std::chrono::hours(1);
}  // namespace

std::optional<std::filesystem::path> PortalFolderChooser::localPath(const QString& uri) {
  const QUrl url(uri, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("file") || url.hasQuery() || url.hasFragment()) return std::nullopt;
  if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) return std::nullopt;
  // Decoding the fully encoded form as bytes keeps names that aren't valid UTF-8 intact: "%FF"
  // becomes the single byte 0xFF, and "/a%20b" becomes "/a b".
  const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  // An encoded "%00" turns into a real NUL only after decoding, and would cut the path short in
  // system calls.
  if (!path.startsWith('/') || path.contains('\0')) return std::nullopt;
  std::filesystem::path local = std::filesystem::path(path.toStdString()).lexically_normal();
  // "/a/b/" names the folder "/a/b".
  if (local.has_relative_path() && local.filename().empty()) local = local.parent_path();
  return local;
}

void PortalFolderChooser::choose(const Ask& ask, std::function<void(Answer)> done) {
  QVariantMap options;
  options.insert(QStringLiteral("directory"), true);
  options.insert(QStringLiteral("modal"), true);
  if (!ask.acceptLabel.empty()) options.insert(QStringLiteral("accept_label"), QString::fromStdString(ask.acceptLabel));
  if (!ask.start.empty()) {
    QByteArray start = QByteArray::fromStdString(ask.start.string());
    start.append('\0');  // a byte string the portal reads up to its NUL
    options.insert(QStringLiteral("current_folder"), start);
  }
  const QVariantList arguments{QString::fromStdString(ask.parentWindow), QString::fromStdString(ask.title)};
  // `owner_` is the context object for both the request and the background check, tying their
  // callbacks to this chooser's lifetime.
  PortalRequest::call(
      QStringLiteral("org.freedesktop.portal.FileChooser"), QStringLiteral("OpenFile"), arguments, options, &owner_,
      [this, done = std::move(done)](const PortalResponse& response) {
        if (response.outcome == PortalResponse::Outcome::unreachable) return done({Outcome::unavailable, {}});
        const QStringList uris = response.results.value(QStringLiteral("uris")).toStringList();
        std::optional<std::filesystem::path> path;
        if (response.ok() && uris.size() == 1) path = localPath(uris.front());
        if (!path) return done({Outcome::cancelled, {}});
        // Looking at the path may block, for example on a network mount, so it happens on the
        // pool; `done` is copied into the second callback for the result.
        Background::run(
            Background::pool(), &owner_,
            [path = *path] {
              std::error_code error;
              return std::filesystem::is_directory(path, error);
            },
            [done, path = *path](bool folder) {
              done(folder ? Answer{Outcome::chosen, path} : Answer{Outcome::cancelled, {}});
            });
      },
      browsing);
}

}  // namespace pictrove
