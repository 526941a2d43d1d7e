/*
 * Gets one monitor's screen stream from the desktop's ScreenCast portal as a PipeWire descriptor
 * and a node number. Each step starts the next from its answer, without waiting: open() makes the
 * session, readCursorModes() asks what the portal offers, select() chooses the source, start()
 * gets the stream and openRemote() fetches the descriptor for the ready callback. Failures, and a
 * session closed later by the desktop, all go through end(), which reports one reason and drops
 * both callbacks. The session's path and the portal's bus name, kept from the first answer, tie
 * later calls and signals to this session.
 */
#include "Platform/Wayland/Portals/ScreenCastSession.h"

#include <fcntl.h>

#include <algorithm>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>

#include "Platform/Wayland/Portals/Portal.h"
#include "Platform/Wayland/Portals/PortalRequest.h"
#include "Platform/Wayland/Portals/ScreenCastTokens.h"

namespace pictrove {

namespace {

const QString screenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// The portal's source types and cursor modes.
constexpr uint monitor = 1;
// Bits of a mask, tested with & in cursorMode(): an offer of 3 holds both modes, an offer of 1
// only the hidden cursor.
constexpr uint cursorHidden = 1, cursorEmbedded = 2;
// Kept until the person revokes it.
constexpr uint persistUntilRevoked = 2;

// One entry of Start's answer; `area` stays empty when the portal gives no position, and start()
// then takes the stream to be the output asked for.
struct Stream {
  std::uint32_t node = 0;
  std::optional<QRect> area;  // logical pixels, where the portal says
};

// Unpacks a D-Bus structure of two integers, which Qt leaves wrapped in a QDBusArgument inside a
// property map. Any other kind of value gives (0, 0).
QPoint pair(const QVariant& value) {
  int a = 0, b = 0;
  if (value.canConvert<QDBusArgument>()) {
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginStructure();
    argument >> a >> b;
    argument.endStructure();
  }
  return {a, b};
}

// The `streams` answer of Start: a(ua{sv}).
std::vector<Stream> streamsOf(const QVariant& value) {
  std::vector<Stream> streams;
  if (!value.canConvert<QDBusArgument>()) return streams;
  const QDBusArgument argument = value.value<QDBusArgument>();
  argument.beginArray();
  while (!argument.atEnd()) {
    // The reads must follow the signature: the node first, then the properties, with each
    // structure closed before the next entry is begun.
    Stream stream;
    QVariantMap properties;
    argument.beginStructure();
    argument >> stream.node >> properties;
    argument.endStructure();
    if (properties.contains(QStringLiteral("position"))) {
      QPoint at = pair(properties.value(QStringLiteral("position")));
      // Without a size the area is a single pixel at the position: (1920, 0) gives a 1 by 1
      // rectangle there, which can still be matched to an output.
      QPoint size = properties.contains(QStringLiteral("size")) ? pair(properties.value(QStringLiteral("size")))
                                                                  : QPoint(1, 1);
      stream.area = QRect(at, QSize(size.x(), size.y()));
    }
    streams.push_back(stream);
  }
  argument.endArray();
  return streams;
}

}  // namespace

// `wanted` is an index into `outputs` and must be within it, since select() and start() use it
// unchecked. Nothing is sent to the portal before open().
ScreenCastSession::ScreenCastSession(DefaultsStore& settings, std::vector<Output> outputs, std::size_t wanted,
                                     bool showsCursor, std::chrono::milliseconds wait)
    : settings_(settings), outputs_(std::move(outputs)), wanted_(wanted), showsCursor_(showsCursor), wait_(wait) {}

std::optional<uint> ScreenCastSession::cursorMode(const QVariant& version, const QVariant& available, bool shows) {
  // cursor_mode came with the interface's second version; a mode the
  // desktop doesn't offer fails the whole selection, so the desktop's own
  // default stands in for it.
  bool known = false;
  // With version 2 and modes 3, a shown cursor gives 2 and a hidden one 1. With modes 1, a shown
  // cursor gives nothing, and select() then leaves the option out. A version that can't be read
  // converts to 0 and also gives nothing.
  const uint modes = available.toUInt(&known);
  if (version.toUInt() < 2 || !known) return std::nullopt;
  const uint wanted = shows ? cursorEmbedded : cursorHidden;
  if (modes & wanted) return wanted;
  return std::nullopt;
}

ScreenCastSession::~ScreenCastSession() {
  // Cancelling doesn't call the request's callback, so no step runs on a session being destroyed.
  if (pending_) pending_->cancel();
  if (handle_.isEmpty()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.disconnect(QString(), handle_, sessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed(QVariantMap)));
  // Sent without waiting for a reply. The signal is disconnected first, so the Closed this may
  // cause isn't heard here.
  bus.asyncCall(QDBusMessage::createMethodCall(Portal::service, handle_, sessionInterface, QStringLiteral("Close")));
}

void ScreenCastSession::open(Ready ready, Ended ended) {
  ready_ = std::move(ready);
  ended_ = std::move(ended);
  pending_ = PortalRequest::call(screenCast, QStringLiteral("CreateSession"), {},
                                 {{QStringLiteral("session_handle_token"), PortalRequest::newToken()}}, this,
                                 [this](const PortalResponse& response) {
                                   if (!response.ok()) return fail(response);
                                   handle_ = response.results.value(QStringLiteral("session_handle")).toString();
                                   // The unique name, not the well-known one: signals carry it as
                                   // their sender, and onOwnerChanged() is given it as the
                                   // previous owner.
                                   portal_ = response.portal;
                                   if (handle_.isEmpty()) return end("The desktop's screen sharing portal made no session.");
                                   // The person may stop sharing from the desktop's own menu.
                                   QDBusConnection::sessionBus().connect(QString(), handle_, sessionInterface,
                                                                         QStringLiteral("Closed"), this,
                                                                         SLOT(onClosed(QVariantMap)));
                                   // A portal that restarts forgets its sessions.
                                   auto* owners = new QDBusServiceWatcher(Portal::service, QDBusConnection::sessionBus(),
                                                                          QDBusServiceWatcher::WatchForOwnerChange, this);
                                   connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, this,
                                           &ScreenCastSession::onOwnerChanged);
                                   readCursorModes();
                                 },
                                 // A session asks nobody.
                                 std::min(wait_, PortalRequest::unasked));
}

void ScreenCastSession::readCursorModes() {
  Portal::property(screenCast, QStringLiteral("version"), this, [this](const QVariant& version) {
    // Asked only once the version is in, because cursorMode() needs both; the selection waits for
    // the two answers.
    Portal::property(screenCast, QStringLiteral("AvailableCursorModes"), this,
                     [this, version](const QVariant& modes) { select(cursorMode(version, modes, showsCursor_)); });
  });
}

void ScreenCastSession::select(std::optional<uint> cursor) {
  const std::string& output = outputs_[wanted_].name;
  // One monitor at most is asked for, which is why start() looks only at the first stream.
  QVariantMap options{{QStringLiteral("types"), monitor},
                      {QStringLiteral("multiple"), false},
                      {QStringLiteral("persist_mode"), persistUntilRevoked}};
  if (cursor) options.insert(QStringLiteral("cursor_mode"), *cursor);
  // The token must be copied into the options before the stored one is cleared below; the other
  // way round there would be none to send.
  if (auto token = ScreenCastTokens::forOutput(settings_, output))
    options.insert(QStringLiteral("restore_token"), QString::fromStdString(*token));
  // Used up now, whatever comes of it; one the portal couldn't take goes too,
  // and the desktop asks the person again.
  ScreenCastTokens::keep(settings_, output, std::nullopt);
  pending_ = PortalRequest::call(screenCast, QStringLiteral("SelectSources"),
                                 {QVariant::fromValue(QDBusObjectPath(handle_))}, options, this,
                                 [this](const PortalResponse& response) {
                                   if (!response.ok()) return fail(response);
                                   start();
                                 },
                                 wait_);
}

void ScreenCastSession::start() {
  pending_ = PortalRequest::call(
      screenCast, QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(handle_)), QString()}, {}, this,
      [this](const PortalResponse& response) {
        if (!response.ok()) return fail(response);
        // A successful answer can still carry no streams, or a value that isn't the expected
        // array; both end here.
        std::vector<Stream> streams = streamsOf(response.results.value(QStringLiteral("streams")));
        if (streams.empty()) return end("The desktop shared no screen to record.");
        // Which output the desktop shared: the one asked for, unless it says
        // otherwise (the person may pick another in its chooser).
        std::size_t shared = wanted_;
        if (streams.front().area)
          if (auto at = OutputLayout::holding(outputs_, *streams.front().area)) shared = *at;
        QString token = response.results.value(QStringLiteral("restore_token")).toString();
        // Filed under the output really shared, and before the mismatch ends the session. If
        // output 0 was wanted and the person picked output 1, the token is kept for output 1;
        // under output 0 it would bring back the wrong display next time.
        if (!token.isEmpty()) ScreenCastTokens::keep(settings_, outputs_[shared].name, token.toStdString());
        if (shared != wanted_)
          return end("The desktop shared a different display from the one being recorded. Start the recording "
                     "again and choose that display.");
        openRemote(streams.front().node);
      },
      wait_);
}

void ScreenCastSession::openRemote(std::uint32_t node) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(Portal::service, Portal::path, screenCast, QStringLiteral("OpenPipeWireRemote"));
  call.setArguments({QVariant::fromValue(QDBusObjectPath(handle_)), QVariantMap()});
  // This method replies directly with the descriptor instead of through a Request object, so a
  // plain call is enough. The watcher is a child of the session, so the reply is dropped if the
  // session goes first.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, node] {
    watcher->deleteLater();
    QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
    if (reply.isError())
      return end("The desktop's screen stream couldn't be opened (" + reply.error().message().toStdString() + ").");
    // The descriptor closes its own copy when it goes.
    int fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    // The duplicate is numbered 3 or higher, clear of the standard streams, and closes on exec. A
    // reply without a valid descriptor makes the duplication fail and ends here.
    if (fd < 0) return end("The desktop's screen stream couldn't be opened (no descriptor).");
    if (ready_) ready_({fd, node});
  });
}

// Turns an unsuccessful answer into the sentence end() reports. Callers check ok() first, so
// success is listed only to complete the switch.
void ScreenCastSession::fail(const PortalResponse& response) {
  switch (response.outcome) {
    case PortalResponse::Outcome::cancelled: return end("The desktop didn't allow recording the screen.");
    case PortalResponse::Outcome::unreachable:
      return end("The desktop's screen sharing portal didn't answer (" + response.detail.toStdString() + ").");
    case PortalResponse::Outcome::unanswered: return end(response.detail.toStdString());
    case PortalResponse::Outcome::success:
    case PortalResponse::Outcome::ended: break;
  }
  end("The desktop couldn't share the screen.");
}

void ScreenCastSession::onClosed(const QVariantMap&) {
  // Any program on the bus can send the signal; only the portal's counts.
  if (!calledFromDBus() || message().service() != portal_) return;
  // Closed while a request still waits for its answer: the desktop never
  // shared the screen, whatever came first, its refusal or this.
  if (pending_) return end("The desktop couldn't share the screen.");
  end("The desktop stopped sharing the screen.");
}

void ScreenCastSession::onOwnerChanged(const QString&, const QString& before, const QString&) {
  // A portal that is only starting has an empty `before`, so it doesn't match; only the loss of
  // the one that made this session counts.
  if (portal_.isEmpty() || before != portal_) return;
  // Its session went with it: the next recording makes a new one.
  portal_.clear();
  // With no handle the destructor sends no Close, which would otherwise reach a new portal that
  // doesn't know this path.
  handle_.clear();
  end("The desktop's portal stopped, and the screen sharing with it. Start the recording again.");
}

void ScreenCastSession::end(const std::string& reason) {
  ready_ = nullptr;
  // Moved to a local and cleared before the call, so a second end(), such as a Closed followed by
  // the portal leaving the bus, reports nothing. No member is touched after the call, so the
  // callback may destroy the session.
  Ended ended = std::move(ended_);
  ended_ = nullptr;
  if (ended) ended(reason);
}

}  // namespace pictrove
