/*
 * Copies every output once over a short-lived Wayland connection, blocking the calling thread.
 * take lists the globals, asks for a frame per output, waits for each frame's description, gives
 * it shared memory to be copied into, waits for the copies and has OutputPictures::compose join
 * them. The listeners only note in Head and Copy what arrived; dispatchUntil runs them and tests
 * whether enough has come. All the waits share one deadline and one stop token. NotOffered means
 * there is no display, copy manager or shared memory to use; other failures come back as a
 * sentence.
 */
#include "Platform/Wayland/wlroots/ScreencopyStill.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "Platform/Wayland/SharedMemory.h"
#include "Platform/Wayland/wlroots/OutputPictures.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace pictrove::ScreencopyStill {

namespace {

using Clock = std::chrono::steady_clock;

// An output as its own events describe it. It lives on the heap because the listener keeps its
// address while the list of heads grows.
struct Head {
  wl_output* output = nullptr;
  std::string name;  // from version 4 on
  std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
};

// One output's frame, from the request to the finished pixels. It owns its buffer, frame and
// mapping; `pixels` is MAP_FAILED when there is nothing to unmap, either because none was mapped
// yet or because adopted() passed the mapping on.
struct Copy {
  Head* head = nullptr;
  zwlr_screencopy_frame_v1* frame = nullptr;
  std::uint32_t format = 0, width = 0, height = 0, stride = 0;
  bool described = false, yInvert = false, ready = false, failed = false;
  void* pixels = MAP_FAILED;
  std::size_t size = 0;
  wl_buffer* buffer = nullptr;

  ~Copy() {
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    if (frame != nullptr) zwlr_screencopy_frame_v1_destroy(frame);
    if (pixels != MAP_FAILED) ::munmap(pixels, size);
  }
};

struct Globals {
  wl_shm* shm = nullptr;
  zwlr_screencopy_manager_v1* manager = nullptr;
  std::vector<std::unique_ptr<Head>> heads;

  ~Globals() {
    for (auto& head : heads) {
      // From the version that has release, the compositor is told that we are done with the
      // output; before it, only our side can be freed.
      if (wl_output_get_version(head->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(head->output);
      else
        wl_output_destroy(head->output);
    }
    if (manager != nullptr) zwlr_screencopy_manager_v1_destroy(manager);
    if (shm != nullptr) wl_shm_destroy(shm);
  }
};

void geometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
              const char*, std::int32_t transform) {
  static_cast<Head*>(data)->transform = transform;
}
// Events without use here still need a function: libwayland calls the listener's entry for every
// event that arrives, and a null one ends the program.
void mode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void headDone(void*, wl_output*) {}
void scale(void*, wl_output*, std::int32_t) {}
void name(void* data, wl_output*, const char* name) { static_cast<Head*>(data)->name = name; }
void description(void*, wl_output*, const char*) {}
const wl_output_listener outputListener{geometry, mode, headDone, scale, name, description};

void announced(void* data, wl_registry* registry, std::uint32_t id, const char* interface, std::uint32_t version) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0 && globals->shm == nullptr) {
    globals->shm = static_cast<wl_shm*>(wl_registry_bind(registry, id, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 && globals->manager == nullptr) {
    // Version 1 keeps a frame to the four events of frameListener, with a single buffer event as
    // the whole description. Later versions add events that would need entries there.
    globals->manager = static_cast<zwlr_screencopy_manager_v1*>(
        wl_registry_bind(registry, id, &zwlr_screencopy_manager_v1_interface, 1));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    auto head = std::make_unique<Head>();
    // Binds the lower of the offered version and 4, the last one outputListener has entries for:
    // an offered 3 gives 3, and no name; an offered 5 gives 4.
    head->output = static_cast<wl_output*>(
        wl_registry_bind(registry, id, &wl_output_interface, std::min<std::uint32_t>(version, 4)));
    wl_output_add_listener(head->output, &outputListener, head.get());
    globals->heads.push_back(std::move(head));
  }
}
void withdrawn(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener{announced, withdrawn};

// Says what buffer the compositor wants. makeBuffer follows these numbers exactly, and `described`
// ends take's first wait for this frame.
void buffer(void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width, std::uint32_t height,
            std::uint32_t stride) {
  auto* copy = static_cast<Copy*>(data);
  copy->format = format;
  copy->width = width;
  copy->height = height;
  copy->stride = stride;
  copy->described = true;
}
void flags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
  static_cast<Copy*>(data)->yInvert = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void ready(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
  static_cast<Copy*>(data)->ready = true;
}
void failed(void* data, zwlr_screencopy_frame_v1*) { static_cast<Copy*>(data)->failed = true; }
const zwlr_screencopy_frame_v1_listener frameListener{buffer, flags, ready, failed};

struct DisplayCloser {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};

// Dispatches the connection's events until `done` holds; false when the
// connection broke, the deadline passed or the work was stopped first.
bool dispatchUntil(wl_display* display, const std::function<bool()>& done, Clock::time_point deadline,
                   const std::stop_token& stop) {
  // The condition is tested before the stop and the deadline, so what has already arrived counts
  // even when time is up.
  while (!done()) {
    if (stop.stop_requested()) return false;
    // A read can only be prepared with an empty queue, so waiting events are dispatched first.
    while (wl_display_prepare_read(display) != 0)
      if (wl_display_dispatch_pending(display) < 0) return false;
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      // A prepared read must end in a read or a cancel on every way out; left open, it would hold
      // up other reads of this connection.
      wl_display_cancel_read(display);
      return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      wl_display_cancel_read(display);
      return false;
    }
    // Short waits, so a stop is seen soon.
    pollfd fd{wl_display_get_fd(display), POLLIN, 0};
    // With 2500 ms left this waits 100 ms, with 40 ms left it waits 40. A timeout isn't a failure:
    // the loop goes round and tests everything again.
    const int polled = ::poll(&fd, 1, int(std::min<long long>(left, 100)));
    if (polled > 0) {
      if (wl_display_read_events(display) < 0) return false;
    } else {
      wl_display_cancel_read(display);
      // A signal that interrupts the wait just leads to another round.
      if (polled < 0 && errno != EINTR) return false;
    }
    if (wl_display_dispatch_pending(display) < 0) return false;
  }
  return true;
}

// The compositor answers a sync after it has handled the requests before it, so once `synced` is
// set, the events those requests caused have been dispatched too. For take that is the full list
// of globals.
bool roundtrip(wl_display* display, Clock::time_point deadline, const std::stop_token& stop) {
  bool synced = false;
  static const wl_callback_listener listener{
      [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
  wl_callback* callback = wl_display_sync(display);
  wl_callback_add_listener(callback, &listener, &synced);
  const bool ok = dispatchUntil(
      display, [&] { return synced; }, deadline, stop);
  // `synced` lives on this stack frame, so the callback must go before the return, also after a
  // timeout; a late answer would write to it.
  wl_callback_destroy(callback);
  return ok;
}

// Shared memory as big as the frame asked for the compositor to copy into,
// mapped; false when it can't be had.
bool makeBuffer(wl_shm* shm, Copy& copy) {
  // Multiplied as std::size_t, so two large 32-bit numbers don't wrap: a stride of 7680 and a
  // height of 1080 give 8294400 bytes.
  copy.size = std::size_t(copy.stride) * copy.height;
  // A pool's size is a 32-bit signed number on the wire.
  if (copy.size == 0 || copy.size > std::size_t(INT32_MAX)) return false;
  const int fd = SharedMemory::make(copy.size);
  if (fd < 0) return false;
  bool made = false;
  copy.pixels = ::mmap(nullptr, copy.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (copy.pixels != MAP_FAILED) {
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, std::int32_t(copy.size));
    copy.buffer = wl_shm_pool_create_buffer(pool, 0, std::int32_t(copy.width), std::int32_t(copy.height),
                                            std::int32_t(copy.stride), copy.format);
    // The buffer keeps the pool's memory in use and our mapping stands by itself, so neither the
    // pool nor the descriptor is needed any longer.
    wl_shm_pool_destroy(pool);
    made = true;
  }
  ::close(fd);
  return made;
}

// The shared memory itself as the picture's pixels, in the common form
// (rows top down, blue green red and an unused byte): an 8 MB copy saved.
// It is unmapped with the last copy of the picture.
std::optional<QImage> adopted(Copy& copy) {
  // A picture that is upside down or in another format has to be rewritten, so it is left to
  // fromShm. Until these checks pass nothing in `copy` is changed, so the caller can still read
  // it.
  if (copy.yInvert || (copy.format != WL_SHM_FORMAT_XRGB8888 && copy.format != WL_SHM_FORMAT_ARGB8888) ||
      copy.width == 0 || copy.height == 0 || copy.stride < copy.width * 4 ||
      std::size_t(copy.stride) * copy.height > copy.size)
    return std::nullopt;
  struct Mapping {
    void* address;
    std::size_t size;
  };
  // RGB32 expects the fourth byte to be opaque, and the compositor may have left anything there.
  OutputPictures::setOpaque(copy.pixels, int(copy.width), int(copy.height), int(copy.stride));
  auto* mapping = new Mapping{copy.pixels, copy.size};
  // The picture owns the mapping from here on. Without this, ~Copy would unmap pixels that the
  // picture still shows.
  copy.pixels = MAP_FAILED;
  return QImage(
      static_cast<uchar*>(mapping->address), int(copy.width), int(copy.height), int(copy.stride), QImage::Format_RGB32,
      [](void* info) {
        // Qt runs this when the last picture sharing the pixels goes, which may be long after take
        // has returned.
        auto* mapping = static_cast<Mapping*>(info);
        ::munmap(mapping->address, mapping->size);
        delete mapping;
      },
      mapping);
}

}  // namespace

CompositorStill::Result take(const std::vector<Output>& layout, std::stop_token stop,
                             std::chrono::milliseconds patience) {
  // One deadline for all steps: of 2000 ms patience, 300 spent on the globals leave 1700 for the
  // rest.
  const Clock::time_point deadline = Clock::now() + patience;
  std::unique_ptr<wl_display, DisplayCloser> display(wl_display_connect(nullptr));
  if (!display) return CompositorStill::NotOffered{};
  const std::string broke = "The connection to the compositor broke while copying the screen.";
  // Declared after the display, so ended before it.
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display.get());
  wl_registry_add_listener(registry, &registryListener, &globals);
  const bool listed = roundtrip(display.get(), deadline, stop);
  // The globals bound from the registry live on without it. Destroying it now also means no
  // further announcement reaches `globals`.
  wl_registry_destroy(registry);
  if (!listed) return broke;
  if (globals.manager == nullptr || globals.shm == nullptr) return CompositorStill::NotOffered{};
  // Each output's description comes before its frame's wishes for a buffer.
  std::vector<std::unique_ptr<Copy>> copies;
  // Requests a frame for every output before waiting for any, so the waits overlap. `copies` is
  // declared after `globals`, so the frames are destroyed before the manager and the outputs.
  for (auto& head : globals.heads) {
    auto copy = std::make_unique<Copy>();
    copy->head = head.get();
    // The 0 asks for a picture without the pointer in it.
    copy->frame = zwlr_screencopy_manager_v1_capture_output(globals.manager, 0, head->output);
    zwlr_screencopy_frame_v1_add_listener(copy->frame, &frameListener, copy.get());
    copies.push_back(std::move(copy));
  }
  // True for an empty list: without outputs both waits end at once, and compose then reports that
  // there was nothing to copy.
  const auto all = [&](auto held) {
    return std::all_of(copies.begin(), copies.end(), [&](auto& c) { return held(*c); });
  };
  // A failed frame counts as settled, so it is reported in the loop below instead of using up the
  // patience.
  if (!dispatchUntil(
          display.get(), [&] { return all([](const Copy& c) { return c.described || c.failed; }); }, deadline, stop))
    return broke;
  for (auto& copy : copies) {
    if (copy->failed) return std::string("The compositor couldn't copy the screen.");
    // A turned output's copy is in its unturned orientation: the portal
    // turns it.
    if (copy->head->transform != WL_OUTPUT_TRANSFORM_NORMAL)
      return std::string("An output is turned; the compositor copies it unturned.");
    if (!makeBuffer(globals.shm, *copy)) return std::string("There was no memory for the screen's picture.");
    // Only queued here. dispatchUntil sends the requests for all the outputs together, which keeps
    // their pictures close in time.
    zwlr_screencopy_frame_v1_copy(copy->frame, copy->buffer);
  }
  // The buffers belong to the compositor until `ready`; their pixels aren't touched before this
  // wait has ended well.
  if (!dispatchUntil(
          display.get(), [&] { return all([](const Copy& c) { return c.ready || c.failed; }); }, deadline, stop))
    return wl_display_get_error(display.get()) != 0 ? broke
                                                    : std::string("The compositor didn't copy the screen in time.");
  std::vector<OutputPictures::Piece> pieces;
  for (auto& copy : copies) {
    if (copy->failed) return std::string("The compositor couldn't copy the screen.");
    // Tries to take over the mapping first, and copies the pixels only when that isn't possible.
    std::optional<QImage> image = adopted(*copy);
    if (!image)
      image = OutputPictures::fromShm(copy->pixels, copy->size, copy->format, int(copy->width), int(copy->height),
                                      int(copy->stride), copy->yInvert);
    if (!image) return std::string("The compositor copied the screen in a pixel format Pictrove doesn't read.");
    // The name is empty where the output was bound below version 4; compose accepts that only for
    // a single picture of a single output.
    pieces.push_back({copy->head->name, std::move(*image)});
  }
  std::variant<QImage, std::string> still = OutputPictures::compose(layout, std::move(pieces));
  if (auto* problem = std::get_if<std::string>(&still)) return std::move(*problem);
  return std::get<QImage>(std::move(still));
}

}  // namespace pictrove::ScreencopyStill
