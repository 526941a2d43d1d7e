#include "Platform/X11/X11ClipboardReader.h"

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <thread>
#include <utility>

#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11SelectionWindow.h"
#include "Platform/X11/XcbReply.h"

namespace pictrove {

namespace {

using Clock = std::chrono::steady_clock;
using Failure = ClipboardReader::Failure;
using Event = XcbEvent;

// What a conversion gave: the property's type and its bytes.
struct Converted {
  xcb_atom_t type = XCB_NONE;
  std::uint8_t format = 8;
  QByteArray bytes;
};

// How long a read may still wait: for the owner's next answer, and in all;
// for a drag's selection, the time its source answers for and the drag the
// read began in.
struct Waits {
  std::chrono::milliseconds silence;
  Clock::time_point end;
  const Background::Token& token;
  const std::atomic<std::uint32_t>* time = nullptr;
  const std::atomic<std::uint32_t>* drag = nullptr;
  std::uint32_t dragAtStart = 0;
};

}  // namespace

// How long a drag's source that refused is given to have told a later time.
constexpr std::chrono::milliseconds laterTimeWithin{300};

struct X11ClipboardReader::Link : X11SelectionWindow {
  explicit Link(const char* selectionName) : name(selectionName) {}
  const char* name;
  xcb_atom_t selection = XCB_NONE, property = XCB_NONE, utf8 = XCB_NONE;
  // XFixes' first event number; none without the extension.
  std::optional<std::uint8_t> fixes;
  std::map<xcb_atom_t, std::string> names;
  // Windows of reads that ended early, kept: an owner may still write into
  // them, and a window destroyed lends its number to the next one made.
  std::deque<xcb_window_t> retired;
  static constexpr std::size_t retiredAtMost = 16;

  ~Link() { close(); }

  void close() {
    if (x && !xcb_connection_has_error(x->get())) {
      for (xcb_window_t old : retired) xcb_destroy_window(x->get(), old);
      if (window != XCB_NONE) xcb_destroy_window(x->get(), window);
      xcb_flush(x->get());
    }
    x.reset();
    window = XCB_NONE;
    retired.clear();
    fixes.reset();
    names.clear();
  }

  // Connected, with our window; made again after the server dropped us.
  bool open() {
    if (connected()) return true;
    close();
    if (!connect()) return false;
    selection = x->atom(name);
    property = x->atom("PICTROVE_CLIPBOARD");
    utf8 = x->atom("UTF8_STRING");
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c(), &xcb_xfixes_id);
    if (extension != nullptr && extension->present) {
      Freed<xcb_xfixes_query_version_reply_t> version{
          xcb_xfixes_query_version_reply(c(), xcb_xfixes_query_version(c(), 1, 0), nullptr)};
      if (version) fixes = extension->first_event;
    }
    hearOwners(window, true);
    return connected();
  }

  // Whether `on` hears of every new owner of the selection.
  void hearOwners(xcb_window_t on, bool hear) {
    if (!fixes) return;
    xcb_xfixes_select_selection_input(c(), on, selection,
                                      hear ? XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                 XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                 XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE
                                           : 0);
  }

  // After a read that ended early: the next one gets a window of its own,
  // and this one hears nothing more.
  void retire() {
    if (!connected()) return;
    const std::uint32_t nothing = 0;
    xcb_change_window_attributes(c(), window, XCB_CW_EVENT_MASK, &nothing);
    hearOwners(window, false);
    retired.push_back(window);
    if (retired.size() > retiredAtMost) {
      xcb_destroy_window(c(), retired.front());
      retired.pop_front();
    }
    window = x->makePropertyWindow();
    hearOwners(window, true);
    xcb_flush(c());
  }

  xcb_connection_t* c() const { return x->get(); }

  bool ownerChanged(const Event& event) const {
    return fixes && event.type() == std::uint8_t(*fixes + XCB_XFIXES_SELECTION_NOTIFY) &&
           reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event.p)->selection == selection;
  }

  // The next event `wanted` takes, or why there is none: the owner kept
  // silent, the read's time is up, it was stopped, the selection has
  // another owner (another drag began) or the connection broke. Other
  // events go.
  template <class Wanted>
  std::variant<Event, Failure> next(Wanted wanted, const Waits& waits) {
    const auto end = std::min(Clock::now() + waits.silence, waits.end);
    for (;;) {
      while (xcb_generic_event_t* raw = xcb_poll_for_event(c())) {
        Event event(raw);
        if (ownerChanged(event)) return Failure::changed;
        if (wanted(event)) return event;
      }
      if (xcb_connection_has_error(c())) return Failure::unreachable;
      if (waits.token.stopRequested()) return Failure::noAnswer;
      if (waits.drag != nullptr && waits.drag->load() != waits.dragAtStart) return Failure::changed;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) return Failure::noAnswer;
      // In slices, so that a stop is seen soon.
      pollfd ready{xcb_get_file_descriptor(c()), POLLIN, 0};
      ::poll(&ready, 1, int(std::min<std::int64_t>(left.count(), 100)));
    }
  }

  bool ours(const Event& event, std::uint8_t state) const {
    if (event.type() != XCB_PROPERTY_NOTIFY) return false;
    auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.p);
    return notify->window == window && notify->atom == property && notify->state == state;
  }

  // The whole property, deleted once read (for INCR the deletion asks for
  // the next piece); tooLarge past `limit` bytes.
  std::variant<Converted, Failure> take(qsizetype limit) {
    // In 32-bit units, one more than the limit takes, so that more shows.
    const auto units = std::uint32_t(std::min<qsizetype>(limit / 4 + 1, 0x1fffffff));
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        c(), xcb_get_property(c(), 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units), nullptr)};
    if (!reply) return Failure::unreachable;
    Converted converted{reply->type, reply->format, {}};
    const int length = xcb_get_property_value_length(reply.p);
    if (reply->bytes_after > 0 || length > limit) return Failure::tooLarge;
    if (length > 0)
      converted.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.p)), length);
    return converted;
  }

  // Asks the owner for `target` and waits for all of it, at most `limit`
  // bytes; a drag's source at the time `told`.
  std::variant<Converted, Failure> convert(xcb_atom_t target, qsizetype limit, const Waits& waits,
                                           xcb_timestamp_t told) {
    Freed<xcb_get_selection_owner_reply_t> owner{
        xcb_get_selection_owner_reply(c(), xcb_get_selection_owner(c(), selection), nullptr)};
    if (!owner) return Failure::unreachable;
    if (owner->owner == XCB_NONE) return Failure::empty;
    // Owners before the one just asked about were told of before its
    // answer, so are in the queue already: they are no news.
    while (xcb_generic_event_t* raw = xcb_poll_for_queued_event(c())) std::free(raw);
    // What a whole read before left behind goes first. An empty append then
    // stamps the request with the server's time, by which the owner's
    // answer to this one is told from a late answer to one before. A drag's
    // source answers only for the time it told.
    xcb_delete_property(c(), window, property);
    xcb_timestamp_t time = told;
    if (waits.time == nullptr) {
      xcb_change_property(c(), XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_STRING, 8, 0, nullptr);
      xcb_flush(c());
      auto stamped = next([this](const Event& e) { return ours(e, XCB_PROPERTY_NEW_VALUE); }, waits);
      if (auto* failure = std::get_if<Failure>(&stamped)) return *failure;
      time = reinterpret_cast<xcb_property_notify_event_t*>(std::get<Event>(stamped).p)->time;
    }

    xcb_convert_selection(c(), window, selection, target, property, time);
    xcb_flush(c());
    auto answered = next(
        [&](const Event& e) {
          // The server refusing the request itself.
          if (e.p->response_type == 0)
            return reinterpret_cast<xcb_generic_error_t*>(e.p)->major_code == XCB_CONVERT_SELECTION;
          if (e.type() != XCB_SELECTION_NOTIFY) return false;
          auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(e.p);
          return notify->requestor == window && notify->selection == selection && notify->target == target &&
                 notify->time == time;
        },
        waits);
    if (auto* failure = std::get_if<Failure>(&answered)) return *failure;
    const Event& answer = std::get<Event>(answered);
    if (answer.p->response_type == 0) return Failure::unreachable;
    if (reinterpret_cast<xcb_selection_notify_event_t*>(answer.p)->property == XCB_NONE) return Failure::notOffered;
    auto whole = take(limit);
    if (auto* failure = std::get_if<Failure>(&whole)) return *failure;
    if (std::get<Converted>(whole).type != incr) return whole;
    // INCR's own value is a lower bound of the size.
    const QByteArray& bound = std::get<Converted>(whole).bytes;
    if (bound.size() == 4 && qsizetype(*reinterpret_cast<const std::uint32_t*>(bound.constData())) > limit)
      return Failure::tooLarge;

    // In pieces: each one deleted asks for the next, an empty one ends it.
    Converted pieces{XCB_NONE, 8, {}};
    for (;;) {
      auto piece = next([this](const Event& e) { return ours(e, XCB_PROPERTY_NEW_VALUE); }, waits);
      if (auto* failure = std::get_if<Failure>(&piece)) return *failure;
      auto taken = take(limit - pieces.bytes.size());
      if (auto* failure = std::get_if<Failure>(&taken)) return *failure;
      Converted& got = std::get<Converted>(taken);
      if (got.bytes.isEmpty()) return pieces;
      pieces.type = got.type;
      pieces.format = got.format;
      pieces.bytes += got.bytes;
    }
  }

  // `convert`, leaving the window to the owner where the read ended early.
  // A drag's source that refused the time asked may have told a later one
  // (the pointer moved on, the drop came), which reaches us through the GUI
  // thread, after its refusal: it is waited for a while and asked again.
  std::variant<Converted, Failure> read(xcb_atom_t target, qsizetype limit, const Waits& waits) {
    std::uint32_t asked = waits.time != nullptr ? waits.time->load() : 0;
    auto converted = convert(target, limit, waits, asked);
    while (waits.time != nullptr) {
      auto* failure = std::get_if<Failure>(&converted);
      if (failure == nullptr || *failure != Failure::notOffered) break;
      const auto until = std::min(Clock::now() + laterTimeWithin, waits.end);
      while (waits.time->load() == asked && Clock::now() < until && !waits.token.stopRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (waits.time->load() == asked || waits.token.stopRequested()) break;
      asked = waits.time->load();
      converted = convert(target, limit, waits, asked);
    }
    if (auto* failure = std::get_if<Failure>(&converted);
        failure != nullptr && *failure != Failure::empty && *failure != Failure::notOffered)
      retire();
    return converted;
  }

  // Atom names, asked together and kept: owners offer the same few.
  std::vector<std::string> nameAll(const std::vector<xcb_atom_t>& atoms) {
    std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
    for (xcb_atom_t atom : atoms)
      if (atom != XCB_NONE && !names.count(atom)) asked.emplace_back(atom, xcb_get_atom_name(c(), atom));
    for (auto& [atom, cookie] : asked) {
      Freed<xcb_get_atom_name_reply_t> reply{xcb_get_atom_name_reply(c(), cookie, nullptr)};
      names[atom] = reply ? std::string(xcb_get_atom_name_name(reply.p), std::size_t(xcb_get_atom_name_name_length(reply.p)))
                          : std::string();
    }
    std::vector<std::string> out;
    for (xcb_atom_t atom : atoms)
      if (auto it = names.find(atom); it != names.end()) out.push_back(it->second);
    return out;
  }
};

namespace {

// The offered targets as MIME types: the old text targets as Qt names
// them, the ones that say nothing of the data (TARGETS, TIMESTAMP, …) left out.
std::vector<std::string> mimeTypes(const std::vector<std::string>& targets) {
  std::vector<std::string> types;
  auto add = [&types](const std::string& type) {
    if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
  };
  for (const std::string& target : targets) {
    if (target == "UTF8_STRING" || target == "STRING" || target == "TEXT") add("text/plain");
    else if (target.find('/') != std::string::npos) add(target);
  }
  return types;
}

// A list of targets is a few atoms: one that isn't is no list.
constexpr qsizetype largestTargets = 64 * 1024;

// The slot freed however the read ends.
struct Freeing {
  std::shared_ptr<std::atomic<bool>> busy;
  ~Freeing() { busy->store(false); }
};

}  // namespace

X11ClipboardReader::X11ClipboardReader(std::chrono::milliseconds silence, std::chrono::milliseconds whole)
    : X11ClipboardReader(silence, whole, Selection{}) {}

X11ClipboardReader::X11ClipboardReader(std::chrono::milliseconds silence, std::chrono::milliseconds whole,
                                       Selection selection)
    : silence_(silence), whole_(whole), selection_(std::move(selection)) {}

X11ClipboardReader::~X11ClipboardReader() = default;

X11ClipboardReader::Slot& X11ClipboardReader::slot() {
  for (Slot& slot : slots_)
    if (!slot.busy->load()) return slot;
  if (int(slots_.size()) < readsAtOnce) {
    // Lanes of its own: a drag's reads never wait behind the clipboard's.
    const std::string reads = selection_.drag ? "Drop read " : "Clipboard read ";
    slots_.push_back({std::make_shared<Link>(selection_.name), std::make_shared<std::atomic<bool>>(false),
                      reads + std::to_string(slots_.size() + 1)});
    return slots_.back();
  }
  return slots_[nextBusy_++ % slots_.size()];
}

void X11ClipboardReader::types(Background::Guard owner, std::function<void(Types)> then) {
  Slot& free = slot();
  free.busy->store(true);
  Background::run(
      Background::lane(free.lane), owner,
      [link = free.link, busy = free.busy, silence = silence_,
       whole = whole_](const Background::Token& token) -> Types {
        Freeing freeing{busy};
        if (!link->open()) return Failure::unreachable;
        auto converted = link->read(link->targets, largestTargets, {silence, Clock::now() + whole, token});
        if (auto* failure = std::get_if<Failure>(&converted)) return *failure;
        const Converted& list = std::get<Converted>(converted);
        if (list.format != 32) return Failure::notOffered;
        std::vector<xcb_atom_t> atoms(std::size_t(list.bytes.size()) / sizeof(xcb_atom_t));
        std::copy_n(list.bytes.constData(), atoms.size() * sizeof(xcb_atom_t), reinterpret_cast<char*>(atoms.data()));
        return mimeTypes(link->nameAll(atoms));
      },
      std::move(then));
}

void X11ClipboardReader::bytes(const std::string& mimeType, qsizetype limit, Background::Guard owner,
                               std::function<void(Bytes)> then) {
  Slot& free = slot();
  free.busy->store(true);
  Background::run(
      Background::lane(free.lane), owner,
      [link = free.link, busy = free.busy, silence = silence_, whole = whole_, mimeType, limit,
       time = selection_.time, drag = selection_.drag,
       dragAtStart = selection_.drag ? selection_.drag->load() : 0](const Background::Token& token) -> Bytes {
        Freeing freeing{busy};
        if (!link->open()) return Failure::unreachable;
        const bool text = mimeType == "text/plain" || mimeType == "text/plain;charset=utf-8";
        xcb_atom_t target = text ? link->utf8 : link->x->atom(mimeType.c_str());
        if (target == XCB_NONE) return Failure::notOffered;
        auto converted = link->read(target, std::min(limit, ClipboardReader::largest),
                                    {silence, Clock::now() + whole, token, time.get(), drag.get(), dragAtStart});
        if (auto* failure = std::get_if<Failure>(&converted)) return *failure;
        return std::get<Converted>(converted).bytes;
      },
      std::move(then));
}

}  // namespace pictrove
