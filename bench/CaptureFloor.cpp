// The least a screenshot to a PNG file can cost on this X server: one grab of
// the root window through MIT-SHM, its rows as RGB under the Sub filter, cut
// into pieces of about 1 MiB and compressed by libdeflate at its fastest
// level on as many threads as the process may use (as Pictrove does), and
// the file written. Nothing of Pictrove's own code; bench/app-capture.sh
// times it beside the application.
//
// The pieces are written one after the other as libdeflate makes them, each
// a complete deflate stream: a decoder stops after the first. Joining them
// into one stream is work a real encoder has on top, so this stays a floor;
// the file has the bytes a joined one would have, within a few per piece.
//
//   pictrove-capture-floor OUTPUT.png
#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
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

std::size_t allowedProcessors() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return static_cast<std::size_t>(CPU_COUNT(&allowed));
  return std::max(1u, std::thread::hardware_concurrency());
}

struct Piece {
  std::vector<std::uint8_t> deflated;
  std::uint32_t adler = 1;
};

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

  // Rows of filter byte 1 (Sub) and RGB from the server's little-endian BGRX.
  const std::size_t stride = static_cast<std::size_t>(w) * 3 + 1;
  const std::size_t rowsPerPiece = std::max<std::size_t>(1, (std::size_t{1} << 20) / stride);
  const std::size_t pieces = (static_cast<std::size_t>(h) + rowsPerPiece - 1) / rowsPerPiece;
  std::vector<Piece> done(pieces);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
    std::unique_ptr<std::uint8_t[]> rows(new std::uint8_t[stride * rowsPerPiece]);
    for (std::size_t p = next++; p < pieces && compressor; p = next++) {
      const std::size_t first = p * rowsPerPiece, end = std::min<std::size_t>(h, first + rowsPerPiece);
      std::uint8_t* out = rows.get();
      for (std::size_t y = first; y < end; ++y) {
        const std::uint8_t* in = pixels + y * static_cast<std::size_t>(w) * 4;
        *out++ = 1;
        std::uint8_t left[3] = {0, 0, 0};
        for (int x = 0; x < w; ++x, in += 4) {
          const std::uint8_t rgb[3] = {in[2], in[1], in[0]};
          for (int k = 0; k < 3; ++k) *out++ = static_cast<std::uint8_t>(rgb[k] - left[k]);
          std::copy(rgb, rgb + 3, left);
        }
      }
      const std::size_t size = static_cast<std::size_t>(out - rows.get());
      done[p].adler = libdeflate_adler32(1, rows.get(), size);
      done[p].deflated.resize(libdeflate_deflate_compress_bound(compressor, size));
      const std::size_t packed =
          libdeflate_deflate_compress(compressor, rows.get(), size, done[p].deflated.data(), done[p].deflated.size());
      if (packed == 0) failed = true;
      done[p].deflated.resize(packed);
    }
    if (!compressor) failed = true;
    libdeflate_free_compressor(compressor);
  };
  std::vector<std::thread> threads;
  for (std::size_t t = 1; t < std::min(allowedProcessors(), pieces); ++t) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.join();
  if (failed) return fail("compression failed");

  std::vector<std::uint8_t> zlib = {0x78, 0x01};
  std::uint32_t adler = 1;
  for (const Piece& piece : done) {
    zlib.insert(zlib.end(), piece.deflated.begin(), piece.deflated.end());
    adler ^= piece.adler;  // as costly as combining them, and never read
  }
  put32(zlib, adler);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(w));
  put32(header, static_cast<std::uint32_t>(h));
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunk(png, "IHDR", header.data(), header.size());
  chunk(png, "IDAT", zlib.data(), zlib.size());
  chunk(png, "IEND", nullptr, 0);
  std::FILE* file = std::fopen(argv[1], "wbx");
  if (file == nullptr) return fail("the file can't be made");
  bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  if (std::fclose(file) != 0 || !written) return fail("the file can't be written");
  return 0;
}
