// A clock a recording can be read against: a strip of 24 blocks, 16 × 32
// pixels each, black for 0 and white for 1, that spells the monotonic clock's
// milliseconds (modulo 2^24, highest bit on the left), redrawn every few
// milliseconds in one request, so that a grab never sees half a time. Placed
// at x, y above every other window; prints "shown" once it is up, then draws
// until it is ended.
//
//   PictroveClockStrip <x> <y>
#include <time.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int bits = 24, blockWidth = 16, blockHeight = 32;

std::uint32_t milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000) & ((1u << bits) - 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: %s <x> <y>\n", argv[0]), 2;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return std::fprintf(stderr, "no X server\n"), 2;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const auto width = static_cast<std::uint16_t>(bits * blockWidth), height = static_cast<std::uint16_t>(blockHeight);

  xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {screen->black_pixel, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<std::int16_t>(std::atoi(argv[1])),
                    static_cast<std::int16_t>(std::atoi(argv[2])), width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_pixmap_t strip = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, strip, window, width, height);
  xcb_gcontext_t black = xcb_generate_id(c), white = xcb_generate_id(c);
  xcb_create_gc(c, black, strip, XCB_GC_FOREGROUND, &screen->black_pixel);
  xcb_create_gc(c, white, strip, XCB_GC_FOREGROUND, &screen->white_pixel);
  xcb_map_window(c, window);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

  bool told = false;
  while (!xcb_connection_has_error(c)) {
    const std::uint32_t now = milliseconds();
    xcb_rectangle_t whole{0, 0, width, height};
    xcb_poly_fill_rectangle(c, strip, black, 1, &whole);
    xcb_rectangle_t ones[bits];
    std::uint32_t count = 0;
    for (int bit = 0; bit < bits; ++bit)
      if (now & (1u << (bits - 1 - bit)))
        ones[count++] = {static_cast<std::int16_t>(bit * blockWidth), 0, blockWidth, blockHeight};
    xcb_poly_fill_rectangle(c, strip, white, count, ones);
    xcb_copy_area(c, strip, window, black, 0, 0, 0, 0, width, height);
    // Drawn before the next time is read.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!told) {
      std::printf("shown\n");
      std::fflush(stdout);
      told = true;
    }
    timespec pause{0, 3'000'000};
    nanosleep(&pause, nullptr);
  }
  return 0;
}
