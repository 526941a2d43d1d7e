#pragma once
// An xcb reply, freed when it goes out of scope: xcb hands replies over as
// malloc'd memory the caller must free.
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <xcb/xcb.h>

namespace pictrove {

template <class T>
struct Freed {
  T* p = nullptr;
  ~Freed() { std::free(p); }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// An event taken from the connection, freed the same way.
struct XcbEvent {
  xcb_generic_event_t* p = nullptr;
  XcbEvent() = default;
  explicit XcbEvent(xcb_generic_event_t* event) : p(event) {}
  XcbEvent(XcbEvent&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
  XcbEvent& operator=(XcbEvent&& other) noexcept {
    std::swap(p, other.p);
    return *this;
  }
  ~XcbEvent() { std::free(p); }
  std::uint8_t type() const { return p->response_type & 0x7f; }
};

}  // namespace pictrove
