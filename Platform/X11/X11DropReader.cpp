/*
 * Follows a drag through the X11 messages Qt's event loop receives and reads its data over a
 * separate selection reader. The constructor looks up three message types and gives the reader
 * shared pointers to the drag count and the message time. The event filter updates both numbers,
 * so bytes() need only pass its request on. Every setup failure leaves the reader null, and then
 * Qt does the reading.
 */
#include "Platform/X11/X11DropReader.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include <QCoreApplication>
#include <QGuiApplication>

namespace pictrove {

X11DropReader::X11DropReader(std::chrono::milliseconds silence, std::chrono::milliseconds whole) {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return;
  // Asked together: one wait for the X server, none for another program.
  const std::array<const char*, 3> names{"XdndEnter", "XdndPosition", "XdndDrop"};
  std::array<xcb_intern_atom_cookie_t, 3> asked{};
  for (std::size_t i = 0; i < names.size(); ++i)
    asked[i] = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(names[i])), names[i]);
  std::array<std::uint32_t*, 3> into{&enter_, &position_, &drop_};
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Replies are fetched in the order asked. A failed one becomes 0, which is no atom in X, and
    // the check below then gives up before the filter is installed.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, asked[i], nullptr);
    *into[i] = reply != nullptr ? reply->atom : 0;
    std::free(reply);
  }
  if (enter_ == 0 || position_ == 0 || drop_ == 0) return;
  reader_ = std::make_unique<X11ClipboardReader>(silence, whole,
                                                 X11ClipboardReader::Selection{"XdndSelection", time_, drag_});
  QCoreApplication::instance()->installNativeEventFilter(this);
}

X11DropReader::~X11DropReader() {
  if (reader_ && QCoreApplication::instance() != nullptr)
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11DropReader::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  // The top bit marks events sent by another client, as XDND messages are. Without the mask none
  // of them would match.
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
  auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
  if (client->format != 32) return false;
  if (client->type == enter_) {
    drag_->fetch_add(1);
    time_->store(0);
  } else if (client->type == position_) {
    // XDND puts the time in the fourth word of a position message, but in the third word of a
    // drop.
    time_->store(client->data.data32[3]);
  } else if (client->type == drop_) {
    time_->store(client->data.data32[2]);
  }
  // Qt handles every one of them as before.
  return false;
}

void X11DropReader::bytes(const QMimeData& data, const std::string& mimeType, qsizetype limit,
                          Background::Guard owner, std::function<void(Bytes)> then) {
  if (!reader_) return qt_.bytes(data, mimeType, limit, owner, std::move(then));
  if (!data.hasFormat(QString::fromStdString(mimeType)))
    return (void)Background::run(
        Background::pool(), owner, [] { return Bytes(Failure::notOffered); }, std::move(then));
  reader_->bytes(mimeType, limit, owner, std::move(then));
}

}  // namespace pictrove
