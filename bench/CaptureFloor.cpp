// The least a screenshot to a PNG file can cost on this X server, paid as
// Pictrove pays it: by a process that runs already, with one MIT-SHM segment
// attached on both sides from the start. Each request is one grab of the
// root window, its rows as RGB under the Sub filter, cut into pieces of about
// 1 MiB compressed side by side by ISA-L's igzip at its fastest level that
// still looks for matches (1), on as many threads as the process may use, each
// piece but the last ending in a full flush so that the pieces make one valid
// zlib stream, and the file written. Nothing of Pictrove's own code;
// bench/app-capture.sh times it beside the application.
//
//   pictrove-capture-floor               reads "plain PATH" or "durable PATH" a
//                                        line on stdin, writes PATH, answers
//                                        "grab encode write" µs
//
// A plain write names a file of its own once written. A durable one is the
// least a file must cost that is never seen, even after a crash, under its
// name but whole, as Pictrove's new files are: an unnamed file in the
// folder, its data flushed to the disk, then linked under the name.
//   pictrove-capture-floor --check FILE  decodes FILE whole with libpng; says
//                                        why not and fails when it can't
#include <fcntl.h>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <isa-l/igzip_lib.h>
#include <png.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <zlib.h>

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size) {
  put32(out, static_cast<std::uint32_t>(size));
  std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(size + 4))));
}

int fail(const char* why) {
  std::fprintf(stderr, "pictrove-capture-floor: %s\n", why);
  return 1;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Under a name of its own first, so that the file shows whole, as
// Pictrove's do.
bool writePlain(const std::string& path, const std::vector<std::uint8_t>& png) {
  const std::string part = path + ".part";
  std::FILE* file = std::fopen(part.c_str(), "wbx");
  if (file == nullptr) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && written && std::rename(part.c_str(), path.c_str()) == 0;
}

// Nameless until its data is on the disk, then linked, which fails on a
// taken name.
bool writeDurable(const std::string& path, const std::vector<std::uint8_t>& png) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = writeAll(fd, png.data(), png.size()) && ::fdatasync(fd) == 0;
  if (ok) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    ok = ::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  return ::close(fd) == 0 && ok;
}

std::size_t allowedProcessors() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return static_cast<std::size_t>(CPU_COUNT(&allowed));
  return std::max(1u, std::thread::hardware_concurrency());
}

int check(const char* file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file)) return fail(image.message);
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return fail(image.message);
  std::printf("%s: %ux%u, decoded whole by libpng\n", file, image.width, image.height);
  return 0;
}

// What stays from request to request, as in a running application: the
// segment, the threads' compressor state and their buffers.
struct Worker {
  std::vector<std::uint8_t> level = std::vector<std::uint8_t>(ISAL_DEF_LVL1_DEFAULT);
  std::vector<std::uint8_t> rows, deflated;
  std::size_t used = 0;  // of `deflated`, by this request's pieces
};

struct Piece {
  std::size_t begin = 0, size = 0;  // in its worker's `deflated`
  Worker* worker = nullptr;
  std::uint32_t adler = 1;
  std::size_t length = 0;
};

using Clock = std::chrono::steady_clock;
long long since(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--check") return check(argv[2]);
  if (argc != 1) return fail("usage: pictrove-capture-floor (\"plain|durable PATH\" on stdin) | --check FILE");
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
  auto grab = [&] {
    std::free(xcb_shm_get_image_reply(c,
                                      xcb_shm_get_image(c, screen->root, 0, 0, static_cast<std::uint16_t>(w),
                                                        static_cast<std::uint16_t>(h), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                        segment, 0),
                                      nullptr));
  };
  grab();  // the server has written the whole segment once, as after Pictrove's start

  const std::size_t stride = static_cast<std::size_t>(w) * 3 + 1;
  const std::size_t rowsPerPiece = std::max<std::size_t>(1, (std::size_t{1} << 20) / stride);
  const std::size_t pieces = (static_cast<std::size_t>(h) + rowsPerPiece - 1) / rowsPerPiece;
  const std::size_t threads = std::min(allowedProcessors(), pieces);
  std::vector<Worker> workers(threads);
  std::vector<Piece> done(pieces);
  std::vector<std::uint8_t> png;

  auto encode = [&] {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&](Worker& worker) {
      worker.used = 0;
      for (std::size_t p = next++; p < pieces; p = next++) {
        const std::size_t first = p * rowsPerPiece, end = std::min<std::size_t>(h, first + rowsPerPiece);
        worker.rows.resize(stride * (end - first));
        std::uint8_t* out = worker.rows.data();
        // Rows of filter byte 1 (Sub), RGB from the server's little-endian BGRX.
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
        const std::size_t size = worker.rows.size();
        Piece& piece = done[p];
        piece.worker = &worker;
        piece.length = size;
        piece.adler = isal_adler32(1, worker.rows.data(), size);
        piece.begin = worker.used;
        const std::size_t bound = size + size / 8192 + ISAL_DEF_MAX_HDR_SIZE + 64;
        // Grown once, at the first request; kept after.
        if (worker.deflated.size() < piece.begin + bound) worker.deflated.resize(piece.begin + bound);
        isal_zstream stream;
        isal_deflate_stateless_init(&stream);
        stream.level = 1;
        stream.level_buf = worker.level.data();
        stream.level_buf_size = static_cast<std::uint32_t>(worker.level.size());
        stream.next_in = worker.rows.data();
        stream.avail_in = static_cast<std::uint32_t>(size);
        stream.next_out = worker.deflated.data() + piece.begin;
        stream.avail_out = static_cast<std::uint32_t>(bound);
        const bool last = p + 1 == pieces;
        stream.end_of_stream = last ? 1 : 0;
        stream.flush = last ? NO_FLUSH : FULL_FLUSH;
        if (isal_deflate_stateless(&stream) != COMP_OK || stream.avail_in != 0) failed = true;
        piece.size = stream.total_out;
        worker.used += piece.size;
      }
    };
    std::vector<std::thread> started;
    for (std::size_t t = 1; t < threads; ++t) started.emplace_back(work, std::ref(workers[t]));
    work(workers[0]);
    for (auto& t : started) t.join();
    if (failed) return false;

    // One IDAT chunk of the zlib stream, written straight from the pieces.
    png.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(w));
    put32(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk(png, "IHDR", header.data(), header.size());
    std::size_t idat = 2 + 4;
    for (const Piece& piece : done) idat += piece.size;
    put32(png, static_cast<std::uint32_t>(idat));
    const std::size_t start = png.size();
    png.insert(png.end(), {'I', 'D', 'A', 'T', 0x78, 0x01});
    uLong adler = 1;
    for (const Piece& piece : done) {
      const std::uint8_t* data = piece.worker->deflated.data() + piece.begin;
      png.insert(png.end(), data, data + piece.size);
      adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.length));
    }
    put32(png, static_cast<std::uint32_t>(adler));
    put32(png, static_cast<std::uint32_t>(crc32_z(0, png.data() + start, png.size() - start)));
    chunk(png, "IEND", nullptr, 0);
    return true;
  };

  for (std::string line; std::getline(std::cin, line);) {
    const std::size_t space = line.find(' ');
    const std::string mode = line.substr(0, space), path = space == std::string::npos ? "" : line.substr(space + 1);
    if ((mode != "plain" && mode != "durable") || path.empty()) return fail("a request is \"plain|durable PATH\"");
    const Clock::time_point t0 = Clock::now();
    grab();
    const long long grabbed = since(t0);
    const Clock::time_point t1 = Clock::now();
    if (!encode()) return fail("compression failed");
    const long long encoded = since(t1);
    const Clock::time_point t2 = Clock::now();
    if (!(mode == "durable" ? writeDurable(path, png) : writePlain(path, png)))
      return fail("the file can't be written");
    std::printf("%lld %lld %lld\n", grabbed, encoded, since(t2));
    std::fflush(stdout);
  }
  return 0;
}
