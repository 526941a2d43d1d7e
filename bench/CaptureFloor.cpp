// The least a screenshot to a PNG file can cost on this X server: one grab of
// the root window through MIT-SHM, its pixels as unfiltered RGB rows, one
// thread of libdeflate at its fastest level, and the file written. Nothing of
// Pictrove's own code; bench/app-capture.sh times it beside the application.
//
//   pictrove-capture-floor OUTPUT.png
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <libdeflate.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size) {
  put32(out, static_cast<std::uint32_t>(size));
  std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  put32(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

int fail(const char* why) {
  std::fprintf(stderr, "pictrove-capture-floor: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: pictrove-capture-floor OUTPUT.png");
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) return fail("no X server");
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
  const xcb_screen_t* screen = screens.data;
  const int w = screen->width_in_pixels, h = screen->height_in_pixels;
  if (screen->root_depth != 24) return fail("only a 24-bit root is read");

  const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
  int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return fail("no shared memory");
  auto* pixels = static_cast<const std::uint8_t*>(shmat(id, nullptr, SHM_RDONLY));
  shmctl(id, IPC_RMID, nullptr);
  xcb_shm_seg_t segment = xcb_generate_id(c);
  xcb_shm_attach(c, segment, static_cast<std::uint32_t>(id), 0);
  std::free(xcb_shm_get_image_reply(c,
                                    xcb_shm_get_image(c, screen->root, 0, 0, static_cast<std::uint16_t>(w),
                                                      static_cast<std::uint16_t>(h), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                      segment, 0),
                                    nullptr));

  // Rows of filter byte 0 and RGB from the server's little-endian BGRX.
  const std::size_t stride = static_cast<std::size_t>(w) * 3 + 1;
  std::unique_ptr<std::uint8_t[]> rows(new std::uint8_t[stride * h]);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* out = rows.get() + stride * y;
    const std::uint8_t* in = pixels + static_cast<std::size_t>(y) * w * 4;
    *out++ = 0;
    for (int x = 0; x < w; ++x, in += 4) {
      *out++ = in[2];
      *out++ = in[1];
      *out++ = in[0];
    }
  }
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor, stride * h);
  std::unique_ptr<std::uint8_t[]> zlib(new std::uint8_t[bound]);
  const std::size_t packed = libdeflate_zlib_compress(compressor, rows.get(), stride * h, zlib.get(), bound);
  if (packed == 0) return fail("compression failed");

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(w));
  put32(header, static_cast<std::uint32_t>(h));
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunk(png, "IHDR", header.data(), header.size());
  chunk(png, "IDAT", zlib.get(), packed);
  chunk(png, "IEND", nullptr, 0);
  std::FILE* file = std::fopen(argv[1], "wbx");
  if (file == nullptr) return fail("the file can't be made");
  bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  if (std::fclose(file) != 0 || !written) return fail("the file can't be written");
  return 0;
}
