#include "Platform/X11/X11ShmGrabber.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <xcb/shm.h>

#include "Core/Base/IdleShelf.h"
#include "Core/Base/Parallel.h"

namespace pictrove {

// Outside the file's own namespace: the grabber's shared state holds one.
struct ShmSegment {
  void* memory = nullptr;
  std::size_t bytes = 0;
  xcb_shm_seg_t attachment = 0;  // the server's name for it
};

namespace {

std::optional<ShmSegment> create(xcb_connection_t* c, std::size_t bytes) {
  int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return std::nullopt;
  void* memory = ::shmat(id, nullptr, 0);
  ::shmctl(id, IPC_RMID, nullptr);  // freed once both sides detach
  if (memory == reinterpret_cast<void*>(-1)) return std::nullopt;
  xcb_shm_seg_t attachment = xcb_generate_id(c);
  if (xcb_generic_error_t* error =
          xcb_request_check(c, xcb_shm_attach_checked(c, attachment, static_cast<uint32_t>(id), 0))) {
    std::free(error);
    ::shmdt(memory);
    return std::nullopt;
  }
  return ShmSegment{memory, bytes, attachment};
}

// Whether the server copied what `ask` asked for.
bool copied(xcb_connection_t* c, xcb_shm_get_image_cookie_t cookie) {
  xcb_generic_error_t* error = nullptr;
  auto* reply = xcb_shm_get_image_reply(c, cookie, &error);
  std::free(error);
  bool ok = reply != nullptr;
  std::free(reply);
  return ok;
}

// How many parts a pass over `rows` rows of `stride` bytes goes in side by
// side: one per processor this process may use, of no less than 4 MiB each,
// as a thread costs more than a smaller part.
std::size_t partsFor(std::size_t stride, int rows) {
  const std::size_t bySize = stride * static_cast<std::size_t>(rows) / (std::size_t{4} << 20);
  return std::clamp<std::size_t>(bySize, 1, std::min<std::size_t>(Parallel::threadCount(), static_cast<std::size_t>(rows)));
}

// Runs pass(first, end) over the rows [0, rows) in `parts` parts side by side.
void inParts(std::size_t parts, int rows, const std::function<void(int, int)>& pass) {
  Parallel::forEach(parts, [&](std::size_t i) {
    pass(static_cast<int>(static_cast<std::size_t>(rows) * i / parts),
         static_cast<int>(static_cast<std::size_t>(rows) * (i + 1) / parts));
  });
}

// Maps the pages of `rows` rows of a segment (kernels before 5.14 refuse,
// which only costs the speed): taken one fault at a time while the image is
// read, the first reads of a 4K screen cost more than the rest of the
// encoding. Side by side, it costs less than the server's copy.
void mapPages(void* memory, std::size_t stride, int rows) {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  inParts(partsFor(stride, rows), rows, [&](int first, int end) {
    auto from = reinterpret_cast<std::uintptr_t>(memory) + stride * static_cast<std::size_t>(first);
    const auto to = reinterpret_cast<std::uintptr_t>(memory) + stride * static_cast<std::size_t>(end);
    from &= ~(page - 1);
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_READ);
  });
}

// Rows of a band the server is asked to copy at a time: 16 bands for a 4K
// screen.
constexpr std::size_t bandBytes = std::size_t{2} << 20;

// Has the server copy the rectangle into `segment` in bands, asked for all at
// once and answered in turn, and maps our pages of it meanwhile unless they
// are mapped already. With `opaque`, each band is made opaque as soon as the
// server has answered for it, while it copies the next one: the pass over
// the pixels then costs next to nothing beside the copy, and reads them
// while they are still in the cache. False when the server refused a band.
bool copyInBands(xcb_connection_t* c, const ShmSegment& segment, xcb_drawable_t drawable, int x, int y, int w, int h,
                 const X11PixelFormat& format, bool mapped, bool opaque) {
  const std::size_t stride = format.bytesPerLine(w);
  const int band = static_cast<int>(std::clamp<std::size_t>(bandBytes / stride, 1, static_cast<std::size_t>(h)));
  std::vector<xcb_shm_get_image_cookie_t> cookies;
  for (int top = 0; top < h; top += band)
    cookies.push_back(xcb_shm_get_image(c, drawable, static_cast<int16_t>(x), static_cast<int16_t>(y + top),
                                        static_cast<uint16_t>(w), static_cast<uint16_t>(std::min(band, h - top)), ~0u,
                                        XCB_IMAGE_FORMAT_Z_PIXMAP, segment.attachment,
                                        static_cast<uint32_t>(stride * static_cast<std::size_t>(top))));
  xcb_flush(c);
  // Ours are mapped while the server copies through its own.
  if (!mapped) mapPages(segment.memory, stride, h);
  bool ok = true;
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    // Every answer is read, so that none is left waiting.
    ok = copied(c, cookies[i]) && ok;
    const int top = static_cast<int>(i) * band;
    if (ok && opaque)
      format.makeOpaque(static_cast<uint8_t*>(segment.memory) + stride * static_cast<std::size_t>(top), w,
                        std::min(band, h - top));
  }
  return ok;
}

}  // namespace

struct X11ShmGrabber::Shared {
  std::mutex mutex;
  bool alive = true;  // false once the grabber is gone
  ShmSegment kept;
  bool lent = false;  // an image lives in the kept segment
  bool keepsPages = false;
  // Of the kept segment, from its start, the bytes our pages are mapped for:
  // a small grab maps only its own.
  std::size_t mappedBytes = 0;
  // Our pages of the kept segment stay while grabs follow one another:
  // mapping a 4K screen's again costs more than the server's copy. They go
  // once no grab came for a while, unless the grabber keeps them.
  void letGoOfPages() {
    std::lock_guard lock(mutex);
    if (!alive || lent || kept.memory == nullptr) return;
    ::madvise(kept.memory, kept.bytes, MADV_DONTNEED);
    mappedBytes = 0;
  }
  IdleShelf<bool> pagesToDrop{std::chrono::seconds(2), [this](std::vector<bool>&) { letGoOfPages(); }};
};

namespace {

struct Lease {
  std::shared_ptr<X11ShmGrabber::Shared> shared;
  void* memory = nullptr;
  std::size_t bytes = 0;
  bool kept = false;
};

void giveBack(void* info) {
  std::unique_ptr<Lease> lease(static_cast<Lease*>(info));
  if (lease->kept) {
    std::lock_guard lock(lease->shared->mutex);
    if (lease->shared->alive) {
      lease->shared->lent = false;
      // Our pages go in a while; the segment and its contents stay with the server.
      if (!lease->shared->keepsPages) lease->shared->pagesToDrop.give(true);
      return;
    }
  }
  ::shmdt(lease->memory);
}

// The image of what copyInBands copied, opaque already where it is native.
std::optional<QImage> leased(std::unique_ptr<Lease> lease, int w, int h, const X11PixelFormat& format) {
  auto* memory = static_cast<uchar*>(lease->memory);
  const std::size_t stride = format.bytesPerLine(w);
  if (format.native())
    return QImage(memory, w, h, static_cast<qsizetype>(stride), format.nativeFormat(), giveBack, lease.release());
  QImage converted(w, h, QImage::Format_RGB32);
  if (!converted.isNull()) format.convert(memory, w, h, converted, 0);
  giveBack(lease.release());
  if (converted.isNull()) return std::nullopt;
  return converted;
}

}  // namespace

X11ShmGrabber::X11ShmGrabber(xcb_connection_t* connection, bool keepsPages)
    : connection_(connection), shared_(std::make_shared<Shared>()) {
  shared_->keepsPages = keepsPages;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection_, &xcb_shm_id);
  available_ = ext != nullptr && ext->present;
}

X11ShmGrabber::~X11ShmGrabber() {
  std::lock_guard lock(shared_->mutex);
  shared_->alive = false;
  if (shared_->kept.memory == nullptr) return;
  xcb_shm_detach(connection_, shared_->kept.attachment);
  xcb_flush(connection_);
  // A lent segment goes with its image.
  if (!shared_->lent) ::shmdt(shared_->kept.memory);
}

void X11ShmGrabber::letGoOfPages() { shared_->letGoOfPages(); }

std::size_t X11ShmGrabber::keptBytes() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->kept.bytes;
}

std::size_t X11ShmGrabber::mappedBytes() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->mappedBytes;
}

std::optional<QImage> X11ShmGrabber::grab(xcb_drawable_t drawable, int x, int y, int w, int h,
                                          const X11PixelFormat& format, Padding padding) {
  if (!available_ || w <= 0 || h <= 0 || !format.readable()) return std::nullopt;
  const std::size_t bytes = format.bytesPerLine(w) * static_cast<std::size_t>(h);
  const bool opaque = format.native() && padding == Padding::opaque;

  std::unique_lock lock(shared_->mutex);
  if (!shared_->lent) {
    if (shared_->kept.bytes < bytes) {
      // Too small (or none yet): a larger one takes its place.
      if (shared_->kept.memory != nullptr) {
        xcb_shm_detach(connection_, shared_->kept.attachment);
        ::shmdt(shared_->kept.memory);
        shared_->kept = {};
      }
      shared_->mappedBytes = 0;
      if (auto segment = create(connection_, bytes)) shared_->kept = *segment;
      else return std::nullopt;
    }
    shared_->lent = true;
    // Our pages, if still there, stay for this grab.
    shared_->pagesToDrop.takeAll();
    const bool mapped = shared_->mappedBytes >= bytes;
    shared_->mappedBytes = std::max(shared_->mappedBytes, bytes);
    ShmSegment kept = shared_->kept;
    lock.unlock();
    if (!copyInBands(connection_, kept, drawable, x, y, w, h, format, mapped, opaque)) {
      lock.lock();
      shared_->lent = false;
      return std::nullopt;
    }
    return leased(std::make_unique<Lease>(Lease{shared_, kept.memory, kept.bytes, true}), w, h, format);
  }
  lock.unlock();

  // The kept segment holds an image still in use: one of its own, which the
  // server lets go of at once and which goes with the image.
  auto segment = create(connection_, bytes);
  if (!segment) return std::nullopt;
  bool ok = copyInBands(connection_, *segment, drawable, x, y, w, h, format, false, opaque);
  xcb_shm_detach(connection_, segment->attachment);
  xcb_flush(connection_);
  if (!ok) {
    ::shmdt(segment->memory);
    return std::nullopt;
  }
  return leased(std::make_unique<Lease>(Lease{shared_, segment->memory, segment->bytes, false}), w, h, format);
}

bool X11ShmGrabber::prepare(xcb_drawable_t drawable, int width, int height, const X11PixelFormat& format) {
  // The image is dropped at once; what stays is a segment the server has
  // written all of.
  return grab(drawable, 0, 0, width, height, format).has_value();
}

}  // namespace pictrove
