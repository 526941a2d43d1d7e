/*
 * Publishes our copies as a data source and follows the offers of other owners, on one connection.
 * The registry's events bind the seat and the manager, and the device made from both is what turns
 * offered() true. From then on the socket notifier wakes readEvents, which dispatches into
 * Listeners; these fill offers_, move current_ and end older reads through replaced_. set, types
 * and bytes work from that state on the same thread. Once broken_ is set, it is never cleared and
 * the object offers nothing more.
 */
#include "Platform/Wayland/wlroots/DataControlSelection.h"

#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QMimeData>
#include <QSocketNotifier>

#include "Platform/Wayland/SelectionOffer.h"
#include "Platform/Wayland/SelectionTransfer.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace pictrove {

// A nested struct, so that the protocol's plain function pointers can reach the private members;
// each callback gets the object back through `data`.
struct DataControlSelection::Listeners {
  static void global(void* data, wl_registry* registry, std::uint32_t id, const char* interface, std::uint32_t) {
    auto* self = static_cast<DataControlSelection*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr)
      self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, id, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 && self->manager_ == nullptr)
      self->manager_ = static_cast<zwlr_data_control_manager_v1*>(
          wl_registry_bind(registry, id, &zwlr_data_control_manager_v1_interface, 1));
    else return;
    // The seat and the manager may be announced in either order, so this is checked after each
    // binding; the device is made once, when the second arrives.
    if (self->seat_ != nullptr && self->manager_ != nullptr && self->device_ == nullptr) {
      self->device_ = zwlr_data_control_manager_v1_get_data_device(self->manager_, self->seat_);
      zwlr_data_control_device_v1_add_listener(self->device_, &device, self);
    }
  }
  static void globalRemoved(void*, wl_registry*, std::uint32_t) {}

  // An offer's types come before the selection it becomes.
  static void dataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    auto* self = static_cast<DataControlSelection*>(data);
    // Makes the offer's entry with an empty list, since offered() adds types only to offers it
    // finds here.
    self->offers_[offer];
    zwlr_data_control_offer_v1_add_listener(offer, &offerEvents, self);
  }
  static void offered(void* data, zwlr_data_control_offer_v1* offer, const char* mimeType) {
    auto* self = static_cast<DataControlSelection*>(data);
    if (auto it = self->offers_.find(offer); it != self->offers_.end()) it->second.emplace_back(mimeType);
  }
  static void selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    auto* self = static_cast<DataControlSelection*>(data);
    // `offer` is null when the clipboard has become empty; forgetOffers then keeps none. Otherwise
    // the new offer stays with its types and the earlier ones are destroyed.
    self->current_ = offer;
    self->forgetOffers(offer);
    self->replaced();
    self->changed();
  }
  // The compositor has ended this device. With device_ null, offered() is false although the
  // connection still works, so later calls to set and bytes stop at their first check.
  static void finished(void* data, zwlr_data_control_device_v1* finishedDevice) {
    auto* self = static_cast<DataControlSelection*>(data);
    zwlr_data_control_device_v1_destroy(finishedDevice);
    if (self->device_ == finishedDevice) self->device_ = nullptr;
    self->current_ = nullptr;
    self->forgetOffers(nullptr);
    self->replaced();
    self->clear();
  }

  static void send(void* data, zwlr_data_control_source_v1* source, const char* mimeType, std::int32_t fd) {
    auto* self = static_cast<DataControlSelection*>(data);
    // A source that is no longer ours to serve gets null data, so it never answers with the
    // contents of a newer copy.
    sendSelection(fd, source == self->source_ ? self->data_.get() : nullptr, mimeType);
  }
  static void cancelled(void* data, zwlr_data_control_source_v1* source) {
    auto* self = static_cast<DataControlSelection*>(data);
    // Another owner has taken the selection: dropping the data makes holds() false. A source that
    // isn't source_ has no member left pointing to it, so it is destroyed here.
    if (source == self->source_) return self->clear();
    zwlr_data_control_source_v1_destroy(source);
  }

  static constexpr wl_registry_listener registry{global, globalRemoved};
  // The manager is bound at version 1, whose devices send just these three events. Binding version
  // 2 would add the primary selection's event, which needs an entry of its own.
  static constexpr zwlr_data_control_device_v1_listener device{dataOffer, selection, finished};
  static constexpr zwlr_data_control_source_v1_listener source{send, cancelled};
  static constexpr zwlr_data_control_offer_v1_listener offerEvents{offered};
};

std::unique_ptr<DataControlSelection> DataControlSelection::connect() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return nullptr;
  return std::unique_ptr<DataControlSelection>(new DataControlSelection(display));
}

// Only sends the request for the globals. offered() stays false until the event loop has run
// readEvents on the answers, so a copy made before that isn't taken here.
DataControlSelection::DataControlSelection(wl_display* display) : display_(display) {
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &Listeners::registry, this);
  notifier_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read, this);
  QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
  flush();
}

DataControlSelection::~DataControlSelection() {
  // The notifier goes first, so no event is read into a half-closed object; the connection goes
  // last, as the protocol objects before it belong to it.
  delete notifier_;
  clear();
  current_ = nullptr;
  forgetOffers(nullptr);
  if (device_ != nullptr) zwlr_data_control_device_v1_destroy(device_);
  if (manager_ != nullptr) zwlr_data_control_manager_v1_destroy(manager_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

// prepare_read refuses while events are still queued, so those are dispatched until it agrees.
// Then the socket is read, and the second dispatch runs the listeners for what came in.
void DataControlSelection::readEvents() {
  if (broken_) return;
  bool failed = false;
  while (!failed && wl_display_prepare_read(display_) != 0) failed = wl_display_dispatch_pending(display_) < 0;
  // The descriptor is readable: reading doesn't wait.
  if (failed || wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) {
    // The compositor closed our connection: copies go Qt's way from now on.
    broken_ = true;
    // A closed socket stays readable, so the notifier would otherwise fire without end.
    notifier_->setEnabled(false);
    data_.reset();
    current_ = nullptr;
    replaced();
    return;
  }
  // The listeners may have queued requests of their own, such as the bindings and the device;
  // these go out now.
  flush();
}

// Each read keeps the flag that was current when it began. Setting that one ends the reads of the
// old selection, and the fresh flag leaves reads begun from now on running.
void DataControlSelection::replaced() {
  replaced_->store(true);
  replaced_ = std::make_shared<std::atomic<bool>>(false);
}

void DataControlSelection::flush() {
  // EAGAIN means the socket is full for the moment: the rest stays buffered for a later flush.
  // Other errors mean the connection is lost.
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) broken_ = true;
}

void DataControlSelection::clear() {
  if (source_ != nullptr) zwlr_data_control_source_v1_destroy(source_);
  source_ = nullptr;
  data_.reset();
}

// Takes ownership of `data` in every case: when the protocol isn't offered, it is deleted on
// return.
void DataControlSelection::set(QMimeData* data) {
  std::unique_ptr<QMimeData> owned(data);
  if (!offered()) return;
  // Only the type names are sent here, and they must all be offered before the source becomes the
  // selection. The contents are read from data_ when a reader asks, in Listeners::send.
  zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(manager_);
  zwlr_data_control_source_v1_add_listener(source, &Listeners::source, this);
  for (const QString& type : SelectionOffer::types(*owned))
    zwlr_data_control_source_v1_offer(source, type.toUtf8().constData());
  // The new source takes the selection before clear() destroys the old one, so the clipboard isn't
  // empty in between.
  zwlr_data_control_device_v1_set_selection(device_, source);
  // The one before is replaced: it is no longer asked for.
  clear();
  // Stored after clear(), which would otherwise destroy the new source and its data.
  source_ = source;
  data_ = std::move(owned);
  flush();
}

// Destroys every offer but `keep`. No key is null, so null keeps none.
void DataControlSelection::forgetOffers(zwlr_data_control_offer_v1* keep) {
  for (auto it = offers_.begin(); it != offers_.end();) {
    if (it->first == keep) {
      ++it;
      continue;
    }
    if (!broken_) zwlr_data_control_offer_v1_destroy(it->first);
    it = offers_.erase(it);
  }
}

void DataControlSelection::types(Background::Guard owner, std::function<void(Types)> then) {
  Types answer = Failure::unreachable;
  if (reachable()) {
    auto it = offers_.find(current_);
    if (current_ == nullptr || it == offers_.end()) answer = Failure::empty;
    else answer = it->second;
  }
  // Known already; answered after this returns, as every reader does.
  Background::run(Background::pool(), owner, [answer] { return answer; }, std::move(then));
}

void DataControlSelection::bytes(const std::string& mimeType, qsizetype limit, Background::Guard owner,
                                 std::function<void(Bytes)> then) {
  // Moves `then` away, so it may be called once; each use returns at once.
  auto fail = [&](Failure failure) {
    Background::run(Background::pool(), owner, [failure] { return Bytes(failure); }, std::move(then));
  };
  if (!reachable()) return fail(Failure::unreachable);
  auto it = offers_.find(current_);
  if (current_ == nullptr || it == offers_.end()) return fail(Failure::empty);
  // Only a type the owner listed is asked for; the match is exact, parameters such as a charset
  // included.
  if (std::find(it->second.begin(), it->second.end(), mimeType) == it->second.end()) return fail(Failure::notOffered);
  std::shared_ptr<SelectionPipe> pipe = SelectionPipe::make();
  if (!pipe) return fail(Failure::unreachable);
  zwlr_data_control_offer_v1_receive(current_, mimeType.c_str(), pipe->writeEnd());
  // The owner writes only once the request has reached the compositor; left in the buffer, the
  // read would wait for data nobody was asked for.
  flush();
  SelectionPipe::Bounds bounds;
  bounds.limit = limit;
  // Shares the present flag, which replaced() sets when this selection goes.
  bounds.changed = replaced_;
  receiveSelection(std::move(pipe), std::move(bounds), owner, std::move(then));
}

}  // namespace pictrove
