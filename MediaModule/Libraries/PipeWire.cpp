// PipeWire's functions that receive the screen a ScreenCast portal shares,
// forwarded to it once a recording or a screen share first asks for them
// (SystemLibrary.h).
#include <pipewire/pipewire.h>

#include <cstdarg>

#include "MediaModule/Libraries/SystemLibrary.h"

namespace {
// pw_init and the two functions that make loops tolerate a missing library. The rest need an
// object that comes from a loop, or end the program.
constexpr const char* pipewireLibrary = "libpipewire-0.3.so.0";
}

extern "C" {

// Without PipeWire nothing is set up, and the loops aren't made: their
// callers tell that PipeWire couldn't be set up.
void pw_init(int* argc, char** argv[]) {
  // pw_init returns nothing, so a missing library first shows as nullptr from pw_loop_new or
  // pw_thread_loop_new.
  PICTROVE_FORWARD(pipewireLibrary, pw_init);
  if (real != nullptr) real(argc, argv);
}

pw_loop* pw_loop_new(const spa_dict* props) {
  PICTROVE_FORWARD(pipewireLibrary, pw_loop_new);
  return real == nullptr ? nullptr : real(props);
}

pw_thread_loop* pw_thread_loop_new(const char* name, const spa_dict* props) {
  PICTROVE_FORWARD(pipewireLibrary, pw_thread_loop_new);
  return real == nullptr ? nullptr : real(name, props);
}

// Takes over `properties`, even on failure, so the caller mustn't free them.
pw_core* pw_context_connect(pw_context* context, pw_properties* properties, size_t userDataSize) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_context_connect);
  return real(context, properties, userDataSize);
}

// Also takes over `fd`, which PipeWire closes on disconnect or on an error. A caller that still
// needs the descriptor passes a duplicate.
pw_core* pw_context_connect_fd(pw_context* context, int fd, pw_properties* properties, size_t userDataSize) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_context_connect_fd);
  return real(context, fd, properties, userDataSize);
}

// Comes after the streams and the core are gone and before the loop is destroyed, since the
// context runs on that loop.
void pw_context_destroy(pw_context* context) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_context_destroy);
  real(context);
}

pw_context* pw_context_new(pw_loop* mainLoop, pw_properties* props, size_t userDataSize) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_context_new);
  return real(mainLoop, props, userDataSize);
}

int pw_core_disconnect(pw_core* core) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_core_disconnect);
  return real(core);
}

void pw_loop_destroy(pw_loop* loop) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_loop_destroy);
  real(loop);
}

// Neither the hook nor the events table is copied: both must live as long as the listener is
// attached.
void pw_stream_add_listener(pw_stream* stream, spa_hook* listener, const pw_stream_events* events, void* data) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_stream_add_listener);
  real(stream, listener, events, data);
}

int pw_stream_connect(pw_stream* stream, enum spa_direction direction, uint32_t targetId, enum pw_stream_flags flags,
                      const spa_pod** params, uint32_t nParams) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_stream_connect);
  return real(stream, direction, targetId, flags, params, nParams);
}

// Gives nullptr when no buffer is ready. Each buffer taken must go back through
// pw_stream_queue_buffer, or the stream runs out of them.
pw_buffer* pw_stream_dequeue_buffer(pw_stream* stream) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_stream_dequeue_buffer);
  return real(stream);
}

void pw_stream_destroy(pw_stream* stream) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_stream_destroy);
  real(stream);
}

pw_stream* pw_stream_new(pw_core* core, const char* name, pw_properties* props) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_stream_new);
  return real(core, name, props);
}

int pw_stream_queue_buffer(pw_stream* stream, pw_buffer* buffer) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_stream_queue_buffer);
  return real(stream, buffer);
}

// Called in answer to a format change, to tell which buffers and metadata the stream wants.
int pw_stream_update_params(pw_stream* stream, const spa_pod** params, uint32_t nParams) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_stream_update_params);
  return real(stream, params, nParams);
}

void pw_thread_loop_destroy(pw_thread_loop* loop) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_thread_loop_destroy);
  real(loop);
}

// The loop returned belongs to the thread loop and goes with it, so don't pass it to
// pw_loop_destroy.
pw_loop* pw_thread_loop_get_loop(pw_thread_loop* loop) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_thread_loop_get_loop);
  return real(loop);
}

// Other threads must hold this lock while they use objects of the running loop, because its
// callbacks run on the loop's own thread with the lock held.
void pw_thread_loop_lock(pw_thread_loop* loop) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_thread_loop_lock);
  real(loop);
}

int pw_thread_loop_start(pw_thread_loop* loop) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_thread_loop_start);
  return real(loop);
}

// Waits for the loop's thread to end, so call it without the lock: the thread may need it to
// finish.
void pw_thread_loop_stop(pw_thread_loop* loop) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_thread_loop_stop);
  real(loop);
}

void pw_thread_loop_unlock(pw_thread_loop* loop) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_thread_loop_unlock);
  real(loop);
}

// A list of arguments can't be handed on: the properties are made empty and
// given each key and value in turn, as the library does itself.
pw_properties* pw_properties_new(const char* key, ...) {
  PICTROVE_FORWARD_REQUIRED(pipewireLibrary, pw_properties_new);
  // The forwarding macro always names its variable `real`, which is taken here, so the second
  // function is looked up by hand.
  static const auto set = reinterpret_cast<decltype(&pw_properties_set)>(
      ::pictrove::SystemLibrary::required(pipewireLibrary, "pw_properties_set"));
  // A null first key ends the library's own list at once, so this makes an empty set.
  pw_properties* made = real(nullptr);
  // Returns before va_start, so no va_end is owed here.
  if (made == nullptr) return nullptr;
  va_list pairs;
  va_start(pairs, key);
  // The list is key, value, key, value, nullptr. For ("a", "1", "b", "2", nullptr) the body reads
  // "1", the step reads "b", the body reads "2", and the step reads the nullptr that ends the
  // loop. A null first key leaves the set empty. Without the final nullptr the loop would read
  // past the arguments.
  for (const char* name = key; name != nullptr; name = va_arg(pairs, const char*))
    set(made, name, va_arg(pairs, const char*));
  va_end(pairs);
  return made;
}

}  // extern "C"
