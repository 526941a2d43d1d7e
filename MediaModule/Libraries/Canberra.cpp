// libcanberra's functions that play the capture sound, forwarded to it once a
// sound is played (SystemLibrary.h); it brings PulseAudio and its codecs.
#include <canberra.h>

#include <cstdarg>

#include "MediaModule/Libraries/SystemLibrary.h"

namespace {
constexpr const char* canberra = "libcanberra.so.0";
}

extern "C" {

int ca_context_create(ca_context** context) {
  PICTROVE_FORWARD(canberra, ca_context_create);
  return real == nullptr ? CA_ERROR_NOTAVAILABLE : real(context);
}

int ca_context_destroy(ca_context* context) {
  PICTROVE_FORWARD_REQUIRED(canberra, ca_context_destroy);
  return real(context);
}

// The properties come as key and value pairs ending with a null key, which
// is what libcanberra's own ca_context_play makes a property list of.
int ca_context_play(ca_context* context, uint32_t id, ...) {
  PICTROVE_FORWARD_REQUIRED(canberra, ca_context_play_full);
  static const auto create = reinterpret_cast<decltype(&ca_proplist_create)>(
      pictrove::SystemLibrary::required(canberra, "ca_proplist_create"));
  static const auto set = reinterpret_cast<decltype(&ca_proplist_sets)>(
      pictrove::SystemLibrary::required(canberra, "ca_proplist_sets"));
  static const auto destroy = reinterpret_cast<decltype(&ca_proplist_destroy)>(
      pictrove::SystemLibrary::required(canberra, "ca_proplist_destroy"));
  ca_proplist* properties = nullptr;
  int result = create(&properties);
  if (result != CA_SUCCESS) return result;
  va_list pairs;
  va_start(pairs, id);
  while (const char* key = va_arg(pairs, const char*)) {
    const char* value = va_arg(pairs, const char*);
    result = value == nullptr ? CA_ERROR_INVALID : set(properties, key, value);
    if (result != CA_SUCCESS) break;
  }
  va_end(pairs);
  if (result == CA_SUCCESS) result = real(context, id, properties, nullptr, nullptr);
  destroy(properties);
  return result;
}

}  // extern "C"
