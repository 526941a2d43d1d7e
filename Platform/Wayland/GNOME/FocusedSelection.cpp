/*
 * Offers this program's own data as the Wayland selection, over the connection Qt already has.
 * prepare must come first: it asks for the registry, whose events later fill in the seat, the
 * manager and the keyboard. Keyboard events keep the focus state and the newest serial, which set
 * needs to claim the selection. From then on the data stays here, and the send handler serves it
 * to whoever pastes until the source is cancelled or replaced.
 */
#include "Platform/Wayland/GNOME/FocusedSelection.h"

#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include <QMimeData>

#include "Platform/Wayland/QtWaylandDisplay.h"
#include "Platform/Wayland/SelectionOffer.h"
#include "Platform/Wayland/SelectionTransfer.h"

namespace pictrove {

// The callbacks libwayland calls, each with the pointer given when its listener was added. The
// tables at the end are static because libwayland keeps their address and doesn't copy them.
struct FocusedSelection::Listeners {
  static void global(void* data, wl_registry* registry, std::uint32_t id, const char* interface,
                     std::uint32_t version) {
    auto* self = static_cast<FocusedSelection*>(data);
    // Only the first seat announced is used. The version is capped at 5, and the manager's at 3,
    // so that the compositor sends no event the tables below have no handler for.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
      self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, id, &wl_seat_interface, std::min(version, 5u)));
      wl_seat_add_listener(self->seat_, &seat, self);
    } else if (std::strcmp(interface, wl_data_device_manager_interface.name) == 0 && self->manager_ == nullptr) {
      self->manager_ = static_cast<wl_data_device_manager*>(
          wl_registry_bind(registry, id, &wl_data_device_manager_interface, std::min(version, 3u)));
    }
  }
  static void globalRemoved(void*, wl_registry*, std::uint32_t) {}

  // Runs again whenever the seat gains or loses a device, hence the checks against the keyboard
  // already held.
  static void capabilities(void* data, wl_seat* seatObject, std::uint32_t caps) {
    auto* self = static_cast<FocusedSelection*>(data);
    const bool keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (keyboard && self->keyboard_ == nullptr) {
      self->keyboard_ = wl_seat_get_keyboard(seatObject);
      wl_keyboard_add_listener(self->keyboard_, &keys, self);
    } else if (!keyboard && self->keyboard_ != nullptr) {
      wl_keyboard_destroy(self->keyboard_);
      self->keyboard_ = nullptr;
      // A destroyed keyboard brings no leave event, so the focus has to be dropped here.
      self->focused_ = false;
    }
  }
  static void seatName(void*, wl_seat*, const char*) {}

  // Only where the keyboard is and the serials it brings are of use here.
  static void keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { ::close(fd); }
  static void enter(void* data, wl_keyboard*, std::uint32_t serial, wl_surface*, wl_array*) {
    auto* self = static_cast<FocusedSelection*>(data);
    self->focused_ = true;
    self->serial_ = serial;
  }
  static void leave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    static_cast<FocusedSelection*>(data)->focused_ = false;
  }
  // Presses and releases both renew the serial, so that set names the latest key event.
  static void key(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t, std::uint32_t, std::uint32_t) {
    static_cast<FocusedSelection*>(data)->serial_ = serial;
  }
  static void modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t) {}
  static void repeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

  // Others' selections are Qt's to read: offers to this device go at once.
  static void dataOffer(void*, wl_data_device*, wl_data_offer* offer) { wl_data_offer_destroy(offer); }
  static void dragEnter(void*, wl_data_device*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer*) {}
  static void dragLeave(void*, wl_data_device*) {}
  static void dragMotion(void*, wl_data_device*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
  static void drop(void*, wl_data_device*) {}
  static void selection(void*, wl_data_device*, wl_data_offer*) {}

  static void target(void*, wl_data_source*, const char*) {}
  // Another program is pasting and reads from the other end of fd. A source that is no longer the
  // current one gets null, not the data of a later copy.
  static void send(void* data, wl_data_source* source, const char* mimeType, std::int32_t fd) {
    auto* self = static_cast<FocusedSelection*>(data);
    sendSelection(fd, source == self->source_ ? self->data_.get() : nullptr, mimeType);
  }
  // The compositor no longer uses this source, for example because another program copied
  // something. The current one goes together with its data through clear; any other has no owner
  // left and is destroyed directly.
  static void cancelled(void* data, wl_data_source* source) {
    auto* self = static_cast<FocusedSelection*>(data);
    if (source == self->source_) return self->clear();
    wl_data_source_destroy(source);
  }
  static void dndDropPerformed(void*, wl_data_source*) {}
  static void dndFinished(void*, wl_data_source*) {}
  static void action(void*, wl_data_source*, std::uint32_t) {}

  // The handlers stand in the order in which the protocol numbers its events.
  static constexpr wl_registry_listener registry{global, globalRemoved};
  static constexpr wl_seat_listener seat{capabilities, seatName};
  static constexpr wl_keyboard_listener keys{keymap, enter, leave, key, modifiers, repeatInfo};
  static constexpr wl_data_device_listener device{dataOffer, dragEnter, dragLeave, dragMotion, drop, selection};
  static constexpr wl_data_source_listener sourceEvents{target,      send,        cancelled,
                                                        dndDropPerformed, dndFinished, action};
};

FocusedSelection::~FocusedSelection() {
  clear();
  if (manager_ != nullptr) wl_data_device_manager_destroy(manager_);
  if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
}

// May be called repeatedly: it does nothing once the registry exists, and tries again if there was
// no display before. The seat and the manager are still null on return, since they arrive with
// later events.
void FocusedSelection::prepare() {
  if (registry_ != nullptr) return;
  display_ = QtWaylandDisplay::get();
  if (display_ == nullptr) return;
  // On Qt's default queue: the events come among Qt's own, on the GUI thread.
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &Listeners::registry, this);
  wl_display_flush(display_);
}

// Leaves null pointers behind, so a second call is harmless.
void FocusedSelection::clear() {
  if (source_ != nullptr) wl_data_source_destroy(source_);
  source_ = nullptr;
  data_.reset();
}

// Owns the data from the first line on, so it is freed even when nothing can be offered.
void FocusedSelection::set(QMimeData* data) {
  std::unique_ptr<QMimeData> owned(data);
  if (!offered()) return;
  wl_data_source* source = wl_data_device_manager_create_data_source(manager_);
  wl_data_source_add_listener(source, &Listeners::sourceEvents, this);
  // The types have to be announced before the source becomes the selection.
  for (const QString& type : SelectionOffer::types(*owned)) wl_data_source_offer(source, type.toUtf8().constData());
  // A device of our own for this one request, gone once the compositor has
  // answered it (the offer of our own copy it sends back is let go first):
  // left there, it would be the one Mutter hands drops on our windows to,
  // and Qt's would never hear of them.
  wl_data_device* device = wl_data_device_manager_get_data_device(manager_, seat_);
  wl_data_device_add_listener(device, &Listeners::device, this);
  // The serial ties the request to a recent keyboard event; a compositor may ignore a request with
  // an outdated one.
  wl_data_device_set_selection(device, source, serial_);
  // Captures only the device, so the callback doesn't depend on this object still existing.
  QtWaylandDisplay::afterRoundTrip([device] {
    // The release request exists only from this version on; an older device can only be dropped on
    // the client's side.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(device)) >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION)
      wl_data_device_release(device);
    else wl_data_device_destroy(device);
  });
  // The one before is replaced: it is no longer asked for.
  clear();
  // Stored after clear, which would otherwise destroy the new source.
  source_ = source;
  data_ = std::move(owned);
  // Sends the requests now, as they would otherwise sit in the buffer until the next flush.
  wl_display_flush(display_);
}

}  // namespace pictrove
