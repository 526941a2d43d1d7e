// The least a screenshot to a PNG file can cost on this X server, paid as
// Pictrove pays it: by a process that runs already, with one MIT-SHM segment
// attached on both sides from the start. Each request is one grab of the
// root window, encoded by the fastest valid PNG encoder we can build here,
// the fpnge-class one of Imaging/PngEncoder at its fastest (each row under
// the SIMD filter that costs least, each piece coded with a Huffman code
// fitted to it and no search for repeats, the pieces side by side on as many
// threads as the process may use, one zlib stream), its bytes written to the
// file as they are made. bench/app-capture.sh times it beside the
// application.
//
//   pictrove-capture-floor               reads "plain PATH" or "durable PATH" a
//                                        line on stdin, writes PATH, answers
//                                        "grab encode+write flush+name" µs
//
// A plain write names a file of its own once written. A durable one is the
// least a file must cost that is never seen, even after a crash, under its
// name but whole, as Pictrove's new files are: an unnamed file in the
// folder, its data flushed to the disk, then linked under the name.
//   pictrove-capture-floor --check FILE  decodes FILE whole with libpng; says
//                                        why not and fails when it can't
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <QImage>
#include <png.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "Imaging/PngEncoder.h"

namespace {

int fail(const char* why) {
  std::fprintf(stderr, "pictrove-capture-floor: %s\n", why);
  return 1;
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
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
  auto* pixels = static_cast<const uchar*>(shmat(id, nullptr, SHM_RDONLY));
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
  // The server's BGRX rows as they are: the encoder reads no pad byte of an
  // image without alpha.
  const QImage image(pixels, w, h, static_cast<qsizetype>(w) * 4, QImage::Format_RGB32);

  // The file's bytes go to `fd` as they are made.
  auto encodeInto = [&](int fd) {
    bool written = true;
    auto png = pictrove::PngEncoder::encode(image, 72, [&](const char* data, std::size_t size) {
      return written = writeAll(fd, data, size);
    }, pictrove::PngEncoder::Effort::fastest);
    return png.has_value() && written;
  };

  for (std::string line; std::getline(std::cin, line);) {
    const std::size_t space = line.find(' ');
    const std::string mode = line.substr(0, space), path = space == std::string::npos ? "" : line.substr(space + 1);
    if ((mode != "plain" && mode != "durable") || path.empty()) return fail("a request is \"plain|durable PATH\"");
    const Clock::time_point t0 = Clock::now();
    grab();
    const long long grabbed = since(t0);
    const Clock::time_point t1 = Clock::now();
    // Durable: nameless until its data is on the disk, then linked, which
    // fails on a taken name. Plain: under a name of its own first, so that
    // the file shows whole, as Pictrove's do.
    const bool durable = mode == "durable";
    const std::string part = path + ".part";
    const int fd = durable ? ::open(folderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
                           : ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fail("the file can't be made");
    if (!encodeInto(fd)) return fail("the file can't be encoded or written");
    const long long encoded = since(t1);
    const Clock::time_point t2 = Clock::now();
    bool named = false;
    if (durable) {
      char self[64];
      std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
      named = ::fdatasync(fd) == 0 && ::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
    if (::close(fd) != 0 || !(durable ? named : std::rename(part.c_str(), path.c_str()) == 0))
      return fail("the file can't be written");
    std::printf("%lld %lld %lld\n", grabbed, encoded, since(t2));
    std::fflush(stdout);
  }
  return 0;
}
