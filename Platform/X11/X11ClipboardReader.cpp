#include "Platform/X11/X11ClipboardReader.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11SelectionWindow.h"
#include "Platform/X11/XcbReply.h"

namespace pictrove {

namespace {

using Clock = std::chrono::steady_clock;
using Failure = ClipboardReader::Failure;

// One connection, used by one job at a time.
const char* const readsLane = "Clipboard reads";

using Event = XcbEvent;

// What a conversion gave: the property's type and its bytes.
struct Converted {
  xcb_atom_t type = XCB_NONE;
  std::uint8_t format = 8;
  QByteArray bytes;
};

}  // namespace

struct X11ClipboardReader::Link : X11SelectionWindow {
  xcb_atom_t property = XCB_NONE, utf8 = XCB_NONE;
  std::map<xcb_atom_t, std::string> names;

  ~Link() { close(); }

  void close() {
    if (x && window != XCB_NONE && !xcb_connection_has_error(x->get())) {
      xcb_destroy_window(x->get(), window);
      xcb_flush(x->get());
    }
    x.reset();
    window = XCB_NONE;
    names.clear();
  }

  // Connected, with our window; made again after the server dropped us.
  bool open() {
    if (connected()) return true;
    close();
    if (!connect()) return false;
    property = x->atom("PICTROVE_CLIPBOARD");
    utf8 = x->atom("UTF8_STRING");
    return connected();
  }

  xcb_connection_t* c() const { return x->get(); }

  // The next event `wanted` takes; none once nothing came for `deadline`,
  // on a stop or when the connection broke. Other events go.
  template <class Wanted>
  std::optional<Event> next(Wanted wanted, std::chrono::milliseconds deadline, const Background::Token& token) {
    const auto end = Clock::now() + deadline;
    for (;;) {
      while (xcb_generic_event_t* raw = xcb_poll_for_event(c())) {
        Event event(raw);
        if (wanted(event)) return event;
      }
      if (xcb_connection_has_error(c()) || token.stopRequested()) return std::nullopt;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) return std::nullopt;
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

  // The whole property, deleted once read: for INCR the deletion asks for
  // the next piece.
  std::optional<Converted> take() {
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        c(), xcb_get_property(c(), 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff), nullptr)};
    if (!reply) return std::nullopt;
    Converted converted{reply->type, reply->format, {}};
    const int length = xcb_get_property_value_length(reply.p);
    if (length > 0)
      converted.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.p)), length);
    return converted;
  }

  // Asks the owner for `target` and waits for all of it, each answer
  // within `deadline` of the one before.
  std::variant<Converted, Failure> convert(xcb_atom_t target, std::chrono::milliseconds deadline,
                                           const Background::Token& token) {
    if (!open()) return Failure::unreachable;
    Freed<xcb_get_selection_owner_reply_t> owner{
        xcb_get_selection_owner_reply(c(), xcb_get_selection_owner(c(), clipboard), nullptr)};
    if (!owner) return Failure::unreachable;
    if (owner->owner == XCB_NONE) return Failure::empty;
    // What a request given up on left behind goes first. An empty append
    // then stamps the request with the server's time, by which the owner's
    // answer to this one is told from a late answer to one before.
    xcb_delete_property(c(), window, property);
    xcb_change_property(c(), XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c());
    std::optional<Event> stamped = next([this](const Event& e) { return ours(e, XCB_PROPERTY_NEW_VALUE); },
                                        deadline, token);
    if (!stamped) return xcb_connection_has_error(c()) ? Failure::unreachable : Failure::noAnswer;
    const xcb_timestamp_t time = reinterpret_cast<xcb_property_notify_event_t*>(stamped->p)->time;

    xcb_convert_selection(c(), window, clipboard, target, property, time);
    xcb_flush(c());
    std::optional<Event> answer = next(
        [&](const Event& e) {
          // The server refusing the request itself.
          if (e.p->response_type == 0)
            return reinterpret_cast<xcb_generic_error_t*>(e.p)->major_code == XCB_CONVERT_SELECTION;
          if (e.type() != XCB_SELECTION_NOTIFY) return false;
          auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(e.p);
          return notify->requestor == window && notify->selection == clipboard && notify->target == target &&
                 notify->time == time;
        },
        deadline, token);
    if (!answer) return xcb_connection_has_error(c()) ? Failure::unreachable : Failure::noAnswer;
    if (answer->p->response_type == 0) return Failure::unreachable;
    if (reinterpret_cast<xcb_selection_notify_event_t*>(answer->p)->property == XCB_NONE) return Failure::notOffered;
    std::optional<Converted> whole = take();
    if (!whole) return Failure::unreachable;
    if (whole->type != incr) return *whole;

    // In pieces: each one deleted asks for the next, an empty one ends it.
    Converted pieces{XCB_NONE, 8, {}};
    for (;;) {
      if (!next([this](const Event& e) { return ours(e, XCB_PROPERTY_NEW_VALUE); }, deadline, token))
        return xcb_connection_has_error(c()) ? Failure::unreachable : Failure::noAnswer;
      std::optional<Converted> piece = take();
      if (!piece) return Failure::unreachable;
      if (piece->bytes.isEmpty()) return pieces;
      if (pieces.bytes.size() + piece->bytes.size() > ClipboardReader::largest) return Failure::tooLarge;
      pieces.type = piece->type;
      pieces.format = piece->format;
      pieces.bytes += piece->bytes;
    }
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

}  // namespace

X11ClipboardReader::X11ClipboardReader(std::chrono::milliseconds deadline)
    : link_(std::make_shared<Link>()), deadline_(deadline) {}

X11ClipboardReader::~X11ClipboardReader() = default;

void X11ClipboardReader::types(Background::Guard owner, std::function<void(Types)> then) {
  Background::run(
      Background::lane(readsLane), owner,
      [link = link_, deadline = deadline_](const Background::Token& token) -> Types {
        if (!link->open()) return Failure::unreachable;
        auto converted = link->convert(link->targets, deadline, token);
        if (auto* failure = std::get_if<Failure>(&converted)) return *failure;
        const Converted& list = std::get<Converted>(converted);
        if (list.format != 32) return Failure::notOffered;
        std::vector<xcb_atom_t> atoms(std::size_t(list.bytes.size()) / sizeof(xcb_atom_t));
        std::copy_n(list.bytes.constData(), atoms.size() * sizeof(xcb_atom_t), reinterpret_cast<char*>(atoms.data()));
        return mimeTypes(link->nameAll(atoms));
      },
      std::move(then));
}

void X11ClipboardReader::bytes(const std::string& mimeType, Background::Guard owner, std::function<void(Bytes)> then) {
  Background::run(
      Background::lane(readsLane), owner,
      [link = link_, deadline = deadline_, mimeType](const Background::Token& token) -> Bytes {
        if (!link->open()) return Failure::unreachable;
        const bool text = mimeType == "text/plain" || mimeType == "text/plain;charset=utf-8";
        xcb_atom_t target = text ? link->utf8 : link->x->atom(mimeType.c_str());
        if (target == XCB_NONE) return Failure::notOffered;
        auto converted = link->convert(target, deadline, token);
        if (auto* failure = std::get_if<Failure>(&converted)) return *failure;
        return std::get<Converted>(converted).bytes;
      },
      std::move(then));
}

}  // namespace pictrove
