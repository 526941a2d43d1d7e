// Every frame the compositor shows, as a screen recorder sees it: each
// output's frames copied through wlr-screencopy one after the other (a copy
// is of the next frame the output draws, and the next is asked for as soon
// as one is in), each held against that output's first frame. A frame that
// differs from it outside the rectangles allowed for its output is told on
// a line of its own, with the output's name and where it differs (the
// output's pixels); the last line counts the frames held against the first.
//
//   PictroveFrameWatch HEADLESS-1:1040,0,240,720 ...
//
// prints "watching" once it holds a first frame of every output, then
// "differs HEADLESS-1 x y w h" for each such frame, and "frames N" once its
// input ends, when it exits (1 where a copy failed).
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace {

// The right and bottom edges are exclusive: 1040,0,240,720 contains x 1040 to 1279 and y 0 to 719.
// A default Box has no width, which differing() uses to say that nothing differs.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

struct Output;

struct Watch {
  wl_shm* shm = nullptr;
  zwlr_screencopy_manager_v1* manager = nullptr;
  // Each Output is held by pointer because its address is given to the Wayland listeners as their
  // data, so it must stay put while the vector grows.
  std::vector<std::unique_ptr<Output>> outputs;
  // A multimap, so that one output may have several allowed rectangles; an output with none has
  // every difference told.
  std::multimap<std::string, Box> allowed;
  // Counts compared frames only: the first frame of each output is not among them.
  long frames = 0;
  // Set by the event handlers, which can't stop the loop themselves; main looks at it after each
  // dispatch and makes it the exit code.
  bool failed = false;
};

struct Output {
  Watch* watch = nullptr;
  wl_output* output = nullptr;
  std::string name;
  zwlr_screencopy_frame_v1* frame = nullptr;
  std::uint32_t format = 0, width = 0, height = 0, stride = 0;
  bool inverted = false;
  // The buffer copied into, mapped, and the first frame.
  wl_buffer* buffer = nullptr;
  // Shared with the compositor, which writes each copy here, so the contents are a whole frame
  // only from the ready event until the next copy is asked for.
  std::uint8_t* pixels = nullptr;
  std::size_t size = 0;
  std::vector<std::uint8_t> first;
  bool hasFirst = false;
};

// Declared ahead because frameReady() asks for the next frame, while request() needs the listener
// table that names frameReady().
void request(Output& out);

// Makes shared memory that fits the size the compositor announced, or keeps the buffer at hand
// when its byte count already matches, so that normally one buffer serves every frame of an
// output. False when the memory can't be had.
bool makeBuffer(Output& out) {
  if (out.buffer != nullptr && out.size == std::size_t(out.stride) * out.height) return true;
  if (out.buffer != nullptr) {
    wl_buffer_destroy(out.buffer);
    // Needs the old size, so it comes before size is set anew.
    munmap(out.pixels, out.size);
    out.buffer = nullptr;
  }
  out.size = std::size_t(out.stride) * out.height;
  const int fd = memfd_create("frame-watch", MFD_CLOEXEC);
  if (fd < 0) return false;
  // A new memfd is empty, and touching a mapping past the end of its file raises SIGBUS, so the
  // file is grown before it is mapped.
  void* mapped = ftruncate(fd, off_t(out.size)) == 0
                     ? mmap(nullptr, out.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                     : MAP_FAILED;
  if (mapped == MAP_FAILED) {
    close(fd);
    return false;
  }
  out.pixels = static_cast<std::uint8_t*>(mapped);
  wl_shm_pool* pool = wl_shm_create_pool(out.watch->shm, fd, int(out.size));
  out.buffer = wl_shm_pool_create_buffer(pool, 0, int(out.width), int(out.height), int(out.stride), out.format);
  // The buffer keeps the pool's memory alive, and the mapping outlives the descriptor, so both
  // handles can go here.
  wl_shm_pool_destroy(pool);
  close(fd);
  return true;
}

// Where this frame differs from the first outside what is allowed; an empty
// box where it doesn't.
Box differing(const Output& out) {
  // Starts inside out, so that the first differing pixel sets all four edges; right still at -1
  // afterwards means there was none. Pixels 10 to 14 differing on row 3 alone give 10 3 5 1.
  int left = int(out.width), top = int(out.height), right = -1, bottom = -1;
  auto range = out.watch->allowed.equal_range(out.name);
  for (std::uint32_t row = 0; row < out.height; ++row) {
    const std::size_t at = std::size_t(row) * out.stride;
    // Equal rows are passed over whole. A row that differs only in its fourth bytes gets past this
    // and is sorted out pixel by pixel below.
    if (std::memcmp(out.pixels + at, out.first.data() + at, std::size_t(out.width) * 4) == 0) continue;
    // An inverted copy has its bottom row first: with a height of 720, row 0 in memory is y 719 on
    // the output. The allowed rectangles and the printed box both use the output's y.
    const int y = out.inverted ? int(out.height - 1 - row) : int(row);
    for (std::uint32_t x = 0; x < out.width; ++x) {
      // Only the colour: the fourth byte of an X format is anything.
      if (std::memcmp(out.pixels + at + x * 4, out.first.data() + at + x * 4, 3) == 0) continue;
      if (std::any_of(range.first, range.second, [&](const auto& entry) { return entry.second.contains(int(x), y); }))
        continue;
      left = std::min(left, int(x)), right = std::max(right, int(x));
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

// The compositor's answer to a capture request: the layout the copy must have. The copy itself is
// asked for here, once a matching buffer exists.
void frameBuffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format, std::uint32_t width,
                 std::uint32_t height, std::uint32_t stride) {
  auto& out = *static_cast<Output*>(data);
  out.format = format, out.width = width, out.height = height, out.stride = stride;
  // All four formats take four bytes a pixel with the colour in the first three, which the
  // comparison in differing() depends on. Another format ends the watch.
  if (out.format != WL_SHM_FORMAT_XRGB8888 && out.format != WL_SHM_FORMAT_ARGB8888 &&
      out.format != WL_SHM_FORMAT_XBGR8888 && out.format != WL_SHM_FORMAT_ABGR8888) {
    std::fprintf(stderr, "frame-watch: a format of %u\n", out.format);
    out.watch->failed = true;
    return;
  }
  if (!makeBuffer(out)) {
    out.watch->failed = true;
    return;
  }
  zwlr_screencopy_frame_v1_copy(frame, out.buffer);
}

// Comes before the ready event of the same frame, so differing() sees the orientation of the
// pixels it reads.
void frameFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
  static_cast<Output*>(data)->inverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}

// The pixels are in. Keeps them as the reference or compares them with it, then asks for the next
// frame, so each output has one copy under way at a time.
void frameReady(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t, std::uint32_t, std::uint32_t) {
  auto& out = *static_cast<Output*>(data);
  zwlr_screencopy_frame_v1_destroy(frame);
  out.frame = nullptr;
  if (!out.hasFirst) {
    // Copied out, since the next frame overwrites the same buffer.
    out.first.assign(out.pixels, out.pixels + out.size);
    out.hasFirst = true;
    // True once, when the last output gets its first frame. Outputs that were quicker are already
    // being compared by then.
    if (std::all_of(out.watch->outputs.begin(), out.watch->outputs.end(), [](const auto& o) { return o->hasFirst; })) {
      std::printf("watching\n");
      std::fflush(stdout);
    }
  } else if (out.size != out.first.size()) {
    std::fprintf(stderr, "frame-watch: %s changed its size\n", out.name.c_str());
    out.watch->failed = true;
    return;
  } else {
    ++out.watch->frames;
    const Box box = differing(out);
    if (box.width > 0) {
      std::printf("differs %s %d %d %d %d\n", out.name.c_str(), box.x, box.y, box.width, box.height);
      std::fflush(stdout);
    }
  }
  request(out);
}

void frameFailed(void* data, zwlr_screencopy_frame_v1* frame) {
  auto& out = *static_cast<Output*>(data);
  zwlr_screencopy_frame_v1_destroy(frame);
  out.frame = nullptr;
  std::fprintf(stderr, "frame-watch: a copy of %s failed\n", out.name.c_str());
  out.watch->failed = true;
}

// In the order of the protocol's events. These four are all that version 1, the version bound in
// global(), can send.
const zwlr_screencopy_frame_v1_listener frameListener{frameBuffer, frameFlags, frameReady, frameFailed};

void request(Output& out) {
  // The 0 leaves the pointer out of the copy, so moving it makes no difference between frames.
  out.frame = zwlr_screencopy_manager_v1_capture_output(out.watch->manager, 0, out.output);
  zwlr_screencopy_frame_v1_add_listener(out.frame, &frameListener, &out);
}

// libwayland aborts on an event whose handler is null, so the events of no interest get empty
// handlers.
void outputGeometry(void*, wl_output*, int, int, int, int, int, const char*, const char*, int) {}
void outputMode(void*, wl_output*, std::uint32_t, int, int, int) {}
void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, int) {}
void outputName(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->name = name; }
void outputDescription(void*, wl_output*, const char*) {}
const wl_output_listener outputListener{outputGeometry, outputMode, outputDone, outputScale, outputName,
                                        outputDescription};

void global(void* data, wl_registry* registry, std::uint32_t id, const char* interface, std::uint32_t version) {
  auto& watch = *static_cast<Watch*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    watch.shm = static_cast<wl_shm*>(wl_registry_bind(registry, id, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
    watch.manager = static_cast<zwlr_screencopy_manager_v1*>(
        wl_registry_bind(registry, id, &zwlr_screencopy_manager_v1_interface, 1));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 4) {
    auto out = std::make_unique<Output>();
    out->watch = &watch;
    out->output = static_cast<wl_output*>(wl_registry_bind(registry, id, &wl_output_interface, 4));
    wl_output_add_listener(out->output, &outputListener, out.get());
    watch.outputs.push_back(std::move(out));
  }
}
void globalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener{global, globalRemove};

}  // namespace

int main(int argc, char** argv) {
  Watch watch;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto colon = arg.find(':');
    Box box;
    if (colon == std::string::npos ||
        std::sscanf(arg.c_str() + colon + 1, "%d,%d,%d,%d", &box.x, &box.y, &box.width, &box.height) != 4) {
      std::fprintf(stderr, "usage: PictroveFrameWatch [OUTPUT:X,Y,W,H]...\n");
      return 64;
    }
    watch.allowed.emplace(arg.substr(0, colon), box);
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "frame-watch: no Wayland display\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, &watch);
  // The first round trip brings the globals, which global() binds; the second brings the events of
  // the bound objects, the output names among them.
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  if (watch.shm == nullptr || watch.manager == nullptr || watch.outputs.empty()) {
    std::fprintf(stderr, "frame-watch: no screencopy, shared memory or named outputs here\n");
    return 1;
  }
  for (auto& out : watch.outputs) request(*out);
  const int fd = wl_display_get_fd(display);
  for (;;) {
    while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
    // Requests made in the handlers wait in a buffer; unsent, they would leave poll waiting for
    // frames nobody asked for.
    wl_display_flush(display);
    pollfd fds[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      wl_display_cancel_read(display);
      continue;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      if (wl_display_read_events(display) != 0) break;
    } else {
      wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0 || watch.failed) break;
    if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
      char buffer[256];
      // What is written to the input is dropped; only its end stops the watch.
      if (read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0) break;
    }
  }
  std::printf("frames %ld\n", watch.frames);
  std::fflush(stdout);
  return watch.failed ? 1 : 0;
}
