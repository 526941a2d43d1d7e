#include "Platform/X11/X11ClipboardOwner.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QMimeData>

#include "Platform/Linux/Clipboard/FileImageCopy.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11SelectionWindow.h"
#include "Platform/X11/XcbReply.h"

namespace pictrove {

namespace clipboardowner {

// One format of a copy: bytes held, a file read when asked, or made on the
// GUI thread when asked.
struct Target {
  std::string name;
  QByteArray bytes;
  std::optional<CopyFile> file;
  bool made = false;
  xcb_atom_t atom = XCB_NONE;  // named once owned
};

struct Offer {
  std::uint64_t generation = 0;
  std::vector<Target> targets;
};

}  // namespace clipboardowner

namespace {

using Clock = std::chrono::steady_clock;
using clipboardowner::Offer;
using clipboardowner::Target;

// One connection, used by one job at a time.
const char* const ownerLane = "Clipboard owner";

}  // namespace

struct X11ClipboardOwner::Shared {
  Shared(std::chrono::milliseconds deadline, std::chrono::milliseconds wholeDeadline)
      : deadline(deadline), wholeDeadline(wholeDeadline) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
      wakeRead = ends[0];
      wakeWrite = ends[1];
    }
  }
  ~Shared() {
    if (wakeRead >= 0) ::close(wakeRead);
    if (wakeWrite >= 0) ::close(wakeWrite);
  }

  const std::chrono::milliseconds deadline;
  // For a whole transfer: a requestor that takes its pieces slowly is left too.
  const std::chrono::milliseconds wholeDeadline;
  // The copy the selection holds, 0 for none: set at the copy, taken back
  // when the ownership failed or went to another.
  std::atomic<std::uint64_t> held{0};
  std::atomic<bool> broken{false};

  std::mutex mutex;
  std::optional<Offer> next;                                  // to own, given by the GUI thread
  std::vector<std::pair<std::uint64_t, std::optional<QByteArray>>> madeAnswers;  // from the GUI thread
  bool serving = false;                                       // a job runs

  // The GUI thread's: what a format made there is made from, and who waits
  // for a copy to be taken or refused.
  QPointer<QMimeData> guiData;
  std::uint64_t guiGeneration = 0;
  std::uint64_t guiSettled = 0;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> guiWaiting;
  std::function<void()> guiLost;

  void settled(std::uint64_t generation) {
    guiSettled = std::max(guiSettled, generation);
    std::vector<std::function<void()>> ready;
    std::erase_if(guiWaiting, [&](auto& waiting) {
      if (waiting.first > guiSettled) return false;
      ready.push_back(std::move(waiting.second));
      return true;
    });
    for (auto& done : ready) done();
  }

  int wakeRead = -1, wakeWrite = -1;
  void wake() const {
    if (wakeWrite < 0) return;
    const char one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeWrite, &one, 1);
  }
  void drainWake() const {
    char buffer[64];
    while (wakeRead >= 0 && ::read(wakeRead, buffer, sizeof buffer) > 0) {
    }
  }

  // The connection, used only by the serving job.
  X11SelectionWindow link;
  xcb_atom_t timestamp = XCB_NONE, stamp = XCB_NONE;

  bool open() {
    if (link.connected()) return true;
    if (!link.connect()) return false;
    timestamp = link.x->atom("TIMESTAMP");
    stamp = link.x->atom("PICTROVE_CLIPBOARD_TIME");
    xcb_flush(link.x->get());
    return link.connected();
  }
};

namespace {

// The serving job's state: what it owns, the requests it answers in pieces
// and those waiting for the GUI thread.
class Server {
 public:
  Server(std::shared_ptr<X11ClipboardOwner::Shared> shared, const Background::Token& token)
      : s_(std::move(shared)), token_(token) {}

  void run() {
    if (!s_->open()) return fail();
    const xcb_setup_t* setup = xcb_get_setup(c());
    // The request size without BIG-REQUESTS, less the request's own header.
    piece_ = std::max<qsizetype>(4096, qsizetype(setup->maximum_request_length) * 4 - 64);
    for (;;) {
      std::optional<Offer> next;
      std::vector<std::pair<std::uint64_t, std::optional<QByteArray>>> answers;
      {
        std::lock_guard lock(s_->mutex);
        next = std::exchange(s_->next, std::nullopt);
        answers.swap(s_->madeAnswers);
        // Nothing held nor owed: the lane is let go until the next copy.
        const bool idle = !stamping_ && !current_ && transfers_.empty() && waiting_.empty();
        if (!next && answers.empty() && (token_.stopRequested() || idle)) {
          s_->serving = false;
          return;
        }
      }
      if (next) {
        stamping_ = std::move(next);
        askTime();
      }
      for (auto& [id, bytes] : answers) made(id, std::move(bytes));
      while (xcb_generic_event_t* raw = xcb_poll_for_event(c())) handle(XcbEvent(raw));
      if (xcb_connection_has_error(c())) return fail();
      expire();
      xcb_flush(c());
      pollfd ready[2] = {{xcb_get_file_descriptor(c()), POLLIN, 0}, {s_->wakeRead, POLLIN, 0}};
      // In slices, so that a stop is seen soon.
      ::poll(ready, s_->wakeRead >= 0 ? 2 : 1, 100);
      s_->drainWake();
    }
  }

 private:
  struct Transfer {
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    QByteArray bytes;  // what is left, when not from a file
    std::optional<CopyFileReader> file;
    Clock::time_point deadline;
    Clock::time_point ends;
  };
  struct Waiting {
    std::uint64_t id;
    xcb_selection_request_event_t request;
    xcb_atom_t property;
    xcb_atom_t type;
    Clock::time_point deadline;
  };

  xcb_connection_t* c() const { return s_->link.x->get(); }

  void fail() {
    s_->broken = true;
    if (s_->held.exchange(0) != 0) told();
    std::uint64_t last = 0;
    {
      std::lock_guard lock(s_->mutex);
      s_->serving = false;
      if (s_->next) last = s_->next->generation;
    }
    if (stamping_) last = std::max(last, stamping_->generation);
    settle(last == 0 ? std::uint64_t(-1) : last);
  }

  void settle(std::uint64_t generation) {
    token_.post([shared = s_, generation] { shared->settled(generation); });
  }

  void lost(std::uint64_t generation) {
    std::uint64_t expected = generation;
    if (s_->held.compare_exchange_strong(expected, 0)) told();
  }

  // The GUI thread may have heard of the next owner first, from Qt's own
  // connection, and read our copy as still held then.
  void told() {
    token_.post([shared = s_] {
      if (shared->guiLost) shared->guiLost();
    });
  }

  // The time of the ownership is the server's, from a change of a property
  // of ours: ICCCM's owners don't take CurrentTime.
  void askTime() {
    xcb_change_property(c(), XCB_PROP_MODE_APPEND, s_->link.window, s_->stamp, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c());
    stampDeadline_ = Clock::now() + s_->deadline;
  }

  void own(xcb_timestamp_t time) {
    Offer offer = std::move(*stamping_);
    stamping_.reset();
    for (Target& target : offer.targets) target.atom = s_->link.x->atom(target.name.c_str());
    xcb_set_selection_owner(c(), s_->link.window, s_->link.clipboard, time);
    Freed<xcb_get_selection_owner_reply_t> owner{
        xcb_get_selection_owner_reply(c(), xcb_get_selection_owner(c(), s_->link.clipboard), nullptr)};
    settle(offer.generation);
    if (!owner || owner->owner != s_->link.window) {
      current_.reset();
      return lost(offer.generation);
    }
    ownedSince_ = time;
    current_ = std::move(offer);
    // A copy asked for meanwhile may have come after this one: it goes next.
  }

  void handle(const XcbEvent& event) {
    switch (event.type()) {
      case 0: {
        // A request to a requestor's window that has gone: its transfers go.
        auto* error = reinterpret_cast<xcb_generic_error_t*>(event.p);
        dropRequestor(error->resource_id);
        return;
      }
      case XCB_PROPERTY_NOTIFY: {
        auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.p);
        if (notify->window == s_->link.window && notify->atom == s_->stamp && notify->state == XCB_PROPERTY_NEW_VALUE) {
          if (stamping_) own(notify->time);
          return;
        }
        if (notify->state == XCB_PROPERTY_DELETE) more(notify->window, notify->atom);
        return;
      }
      case XCB_SELECTION_REQUEST: return answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.p));
      case XCB_SELECTION_CLEAR: {
        auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(event.p);
        if (clear->selection != s_->link.clipboard || !current_ || clear->time < ownedSince_) return;
        lost(current_->generation);
        current_.reset();
        return;
      }
      default: return;
    }
  }

  void notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    xcb_selection_notify_event_t out{};
    out.response_type = XCB_SELECTION_NOTIFY;
    out.time = request.time;
    out.requestor = request.requestor;
    out.selection = request.selection;
    out.target = request.target;
    out.property = property;
    xcb_send_event(c(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&out));
  }

  void answer(const xcb_selection_request_event_t& request) {
    const bool inTime = request.time == XCB_CURRENT_TIME || request.time >= ownedSince_;
    if (request.selection != s_->link.clipboard || !current_ || !inTime) return notify(request, XCB_NONE);
    // Programs of before ICCCM 2 give no property.
    const xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
    if (request.target == s_->link.targets) {
      std::vector<xcb_atom_t> atoms{s_->link.targets, s_->timestamp};
      for (const Target& target : current_->targets) atoms.push_back(target.atom);
      xcb_change_property(c(), XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                          std::uint32_t(atoms.size()), atoms.data());
      return notify(request, property);
    }
    if (request.target == s_->timestamp) {
      xcb_change_property(c(), XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32, 1,
                          &ownedSince_);
      return notify(request, property);
    }
    const Target* found = nullptr;
    for (const Target& target : current_->targets)
      if (target.atom == request.target) found = &target;
    if (found == nullptr) return notify(request, XCB_NONE);
    if (found->made) return askGui(request, property, *found);
    if (!found->file) return put(request, property, request.target, found->bytes, std::nullopt);
    // Read now, here: gone or no longer the one copied, the paste gets nothing.
    std::optional<CopyFileReader> file = CopyFileReader::open(*found->file, ClipboardReader::largest);
    if (!file) return notify(request, XCB_NONE);
    if (file->size() > piece_) return put(request, property, request.target, {}, std::move(file));
    std::optional<QByteArray> bytes = file->rest(piece_);
    if (!bytes) return notify(request, XCB_NONE);
    put(request, property, request.target, *bytes, std::nullopt);
  }

  // Sends `bytes`, or the file, whole or in INCR pieces.
  void put(const xcb_selection_request_event_t& request, xcb_atom_t property, xcb_atom_t type, QByteArray bytes,
           std::optional<CopyFileReader> file) {
    if (!file && bytes.size() <= piece_) {
      xcb_change_property(c(), XCB_PROP_MODE_REPLACE, request.requestor, property, type, 8,
                          std::uint32_t(bytes.size()), bytes.constData());
      return notify(request, property);
    }
    // The same requestor asking again into the same property starts anew.
    dropTransfer(request.requestor, property);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c(), request.requestor, XCB_CW_EVENT_MASK, &events);
    const std::uint32_t size = std::uint32_t(file ? file->size() : bytes.size());
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, request.requestor, property, s_->link.incr, 32, 1, &size);
    notify(request, property);
    const auto now = Clock::now();
    transfers_.push_back(Transfer{request.requestor, property, type, std::move(bytes), std::move(file),
                                  now + s_->deadline, now + s_->wholeDeadline});
  }

  // The requestor deleted the last piece: the next, or the empty one that ends it.
  void more(xcb_window_t window, xcb_atom_t property) {
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [&](const Transfer& t) { return t.requestor == window && t.property == property; });
    if (it == transfers_.end()) return;
    if (Clock::now() >= it->ends) return dropTransfer(window, property);
    std::optional<QByteArray> piece;
    if (it->file) piece = it->file->next(piece_);
    else {
      piece = it->bytes.left(piece_);
      it->bytes.remove(0, piece->size());
    }
    // A file that can't be read further: the requestor is left, not told
    // that what it has is all.
    if (!piece) return dropTransfer(window, property);
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, property, it->type, 8, std::uint32_t(piece->size()),
                        piece->constData());
    if (piece->isEmpty()) return dropTransfer(window, property);
    it->deadline = std::min(Clock::now() + s_->deadline, it->ends);
  }

  void dropTransfer(xcb_window_t window, xcb_atom_t property) {
    std::erase_if(transfers_, [&](const Transfer& t) { return t.requestor == window && t.property == property; });
    unwatch(window);
  }

  void dropRequestor(xcb_window_t window) {
    std::erase_if(transfers_, [&](const Transfer& t) { return t.requestor == window; });
    std::erase_if(waiting_, [&](const Waiting& w) { return w.request.requestor == window; });
  }

  // Its property changes are no longer ours to hear once nothing is sent to it.
  void unwatch(xcb_window_t window) {
    if (std::any_of(transfers_.begin(), transfers_.end(), [&](const Transfer& t) { return t.requestor == window; }))
      return;
    const std::uint32_t none = 0;
    xcb_change_window_attributes(c(), window, XCB_CW_EVENT_MASK, &none);
  }

  void askGui(const xcb_selection_request_event_t& request, xcb_atom_t property, const Target& target) {
    const std::uint64_t id = ++lastId_;
    waiting_.push_back(Waiting{id, request, property, request.target, Clock::now() + s_->deadline});
    token_.post([shared = s_, id, generation = current_->generation, name = QString::fromStdString(target.name)] {
      std::optional<QByteArray> bytes;
      if (shared->guiGeneration == generation && shared->guiData && shared->guiData->hasFormat(name))
        bytes = shared->guiData->data(name);
      std::lock_guard lock(shared->mutex);
      shared->madeAnswers.emplace_back(id, std::move(bytes));
      shared->wake();
    });
  }

  void made(std::uint64_t id, std::optional<QByteArray> bytes) {
    auto it = std::find_if(waiting_.begin(), waiting_.end(), [id](const Waiting& w) { return w.id == id; });
    if (it == waiting_.end()) return;
    Waiting waiting = *it;
    waiting_.erase(it);
    if (!bytes) return notify(waiting.request, XCB_NONE);
    put(waiting.request, waiting.property, waiting.type, std::move(*bytes), std::nullopt);
  }

  // Requestors that stopped asking, and an answer the GUI thread didn't give in time.
  void expire() {
    const auto now = Clock::now();
    std::vector<xcb_window_t> stalled;
    for (const Transfer& t : transfers_)
      if (t.deadline <= now) stalled.push_back(t.requestor);
    std::erase_if(transfers_, [now](const Transfer& t) { return t.deadline <= now; });
    for (xcb_window_t window : stalled) unwatch(window);
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      if (it->deadline > now) {
        ++it;
        continue;
      }
      notify(it->request, XCB_NONE);
      it = waiting_.erase(it);
    }
    if (stamping_ && stampDeadline_ <= now) {
      lost(stamping_->generation);
      settle(stamping_->generation);
      stamping_.reset();
    }
  }

  std::shared_ptr<X11ClipboardOwner::Shared> s_;
  const Background::Token& token_;
  qsizetype piece_ = 4096;
  std::optional<Offer> stamping_;
  Clock::time_point stampDeadline_;
  std::optional<Offer> current_;
  xcb_timestamp_t ownedSince_ = 0;
  std::vector<Transfer> transfers_;
  std::vector<Waiting> waiting_;
  std::uint64_t lastId_ = 0;
};

Offer offerOf(const QMimeData& data, std::uint64_t generation) {
  Offer offer{generation, {}};
  const auto* lazy = dynamic_cast<const LazyMarkdown*>(&data);
  for (const QString& format : data.formats()) {
    Target target{format.toStdString(), {}, FileImageCopy::fileOf(&data, format), false, XCB_NONE};
    if (lazy != nullptr && lazy->maker() && format == QLatin1String("text/markdown")) target.made = true;
    else if (!target.file) target.bytes = data.data(format);
    offer.targets.push_back(std::move(target));
  }
  return offer;
}

}  // namespace

X11ClipboardOwner::X11ClipboardOwner(std::chrono::milliseconds deadline, std::chrono::milliseconds wholeDeadline)
    : shared_(std::make_shared<Shared>(deadline, wholeDeadline)) {}

X11ClipboardOwner::~X11ClipboardOwner() = default;

bool X11ClipboardOwner::offered() const { return !shared_->broken; }

bool X11ClipboardOwner::takes(const QMimeData& data) const {
  return dynamic_cast<const FileImageCopy*>(&data) != nullptr;
}

bool X11ClipboardOwner::holds(const QMimeData* data) const {
  return data != nullptr && data == data_.get() && shared_->held == generation_;
}

void X11ClipboardOwner::whenSet(std::function<void()> done) {
  if (shared_->guiSettled >= generation_ || shared_->broken) return done();
  shared_->guiWaiting.emplace_back(generation_, std::move(done));
}

void X11ClipboardOwner::setLostHandler(std::function<void()> lost) { shared_->guiLost = std::move(lost); }

void X11ClipboardOwner::set(QMimeData* data) {
  data_.reset(data);
  generation_ = generation_ + 1;
  shared_->guiData = data;
  shared_->guiGeneration = generation_;
  shared_->held = generation_;
  Offer offer = offerOf(*data, generation_);
  bool start = false;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->next = std::move(offer);
    start = !std::exchange(shared_->serving, true);
  }
  shared_->wake();
  if (!start) return;
  Background::run(
      Background::lane(ownerLane), this,
      [shared = shared_](const Background::Token& token) { Server(shared, token).run(); }, [] {});
}

}  // namespace pictrove
