// PulseAudio's simple API, which records the microphone and the desktop's
// sound, forwarded to it once a recording with sound starts (SystemLibrary.h).
#include <pulse/error.h>
#include <pulse/simple.h>

#include "MediaModule/Libraries/SystemLibrary.h"

namespace {
// The simple API and its error texts are in two libraries, each opened under its own name.
constexpr const char* pulse = "libpulse-simple.so.0";
constexpr const char* pulseCommon = "libpulse.so.0";
}

extern "C" {

// On failure the result is nullptr and the reason is in `error`, which may itself be null. The
// code set for a missing library can go to pa_strerror like any other.
pa_simple* pa_simple_new(const char* server, const char* name, pa_stream_direction_t direction, const char* device,
                         const char* stream, const pa_sample_spec* format, const pa_channel_map* map,
                         const pa_buffer_attr* attributes, int* error) {
  PICTROVE_FORWARD(pulse, pa_simple_new);
  if (real == nullptr) {
    if (error != nullptr) *error = PA_ERR_NOTSUPPORTED;
    return nullptr;
  }
  return real(server, name, direction, device, stream, format, map, attributes, error);
}

void pa_simple_free(pa_simple* s) {
  PICTROVE_FORWARD_REQUIRED(pulse, pa_simple_free);
  real(s);
}

// Blocks until `bytes` bytes have been recorded and returns a negative number on failure. `bytes`
// must be a whole number of frames.
int pa_simple_read(pa_simple* s, void* data, size_t bytes, int* error) {
  PICTROVE_FORWARD_REQUIRED(pulse, pa_simple_read);
  return real(s, data, bytes, error);
}

pa_usec_t pa_simple_get_latency(pa_simple* s, int* error) {
  PICTROVE_FORWARD_REQUIRED(pulse, pa_simple_get_latency);
  return real(s, error);
}

// Without libpulse the same text answers whatever the error is. The string is static and must not
// be freed.
const char* pa_strerror(int error) {
  PICTROVE_FORWARD(pulseCommon, pa_strerror);
  return real == nullptr ? "PulseAudio isn't installed" : real(error);
}

}  // extern "C"
