#pragma once
// An xcb reply, freed when it goes out of scope: xcb hands replies over as
// malloc'd memory the caller must free.
#include <cstdlib>

namespace pictrove {

template <class T>
struct Freed {
  T* p = nullptr;
  ~Freed() { std::free(p); }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

}  // namespace pictrove
