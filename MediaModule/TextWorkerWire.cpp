#include "MediaModule/TextWorkerWire.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>
#include <utility>

namespace pictrove::TextWorkerWire {
namespace {

// An answer is a few lines of text with their boxes; a frame longer than
// this is no answer of ours.
constexpr std::uint32_t longestFrame = 64u << 20;
// QImage's own limit on a side.
constexpr std::int32_t longestSide = 32767;

class Writer {
 public:
  template <class Number>
  void put(Number number) {
    static_assert(std::is_arithmetic_v<Number>);
    bytes_.append(reinterpret_cast<const char*>(&number), sizeof number);
  }
  void put(std::string_view text) {
    put(static_cast<std::uint32_t>(text.size()));
    bytes_.append(text);
  }
  void put(const Rect& r) {
    for (double value : {r.origin.x, r.origin.y, r.size.width, r.size.height}) put(value);
  }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Every read past the end fails, and so does every read after it.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  template <class Number>
  Number get() {
    static_assert(std::is_arithmetic_v<Number>);
    Number number{};
    if (!failed_ && bytes_.size() >= sizeof number) {
      std::memcpy(&number, bytes_.data(), sizeof number);
      bytes_.remove_prefix(sizeof number);
    } else {
      failed_ = true;
    }
    return number;
  }
  std::string text() {
    auto size = get<std::uint32_t>();
    if (failed_ || bytes_.size() < size) {
      failed_ = true;
      return {};
    }
    std::string out(bytes_.substr(0, size));
    bytes_.remove_prefix(size);
    return out;
  }
  Rect rect() {
    double x = get<double>(), y = get<double>(), w = get<double>(), h = get<double>();
    return {x, y, w, h};
  }
  // A count of items at least `itemSize` bytes each: never more than the
  // bytes left could hold, so that a bad count can't ask for memory.
  std::uint32_t count(std::size_t itemSize) {
    auto n = get<std::uint32_t>();
    if (!failed_ && n > bytes_.size() / itemSize) failed_ = true;
    return failed_ ? 0 : n;
  }
  // Whole and read to its end.
  bool complete() const { return !failed_ && bytes_.empty(); }

 private:
  std::string_view bytes_;
  bool failed_ = false;
};

enum class Tag : std::uint32_t { found = 0, error = 1 };

std::optional<RecognitionError> errorFrom(std::uint32_t code) {
  switch (code) {
    case static_cast<std::uint32_t>(RecognitionError::textUnavailable): return RecognitionError::textUnavailable;
    case static_cast<std::uint32_t>(RecognitionError::textFailed): return RecognitionError::textFailed;
    case static_cast<std::uint32_t>(RecognitionError::facesUnavailable): return RecognitionError::facesUnavailable;
    case static_cast<std::uint32_t>(RecognitionError::facesFailed): return RecognitionError::facesFailed;
  }
  return std::nullopt;
}

// An answer that is an error is the same for text and faces.
std::optional<std::string> errorAnswer(const auto& answer) {
  auto* error = std::get_if<RecognitionError>(&answer);
  if (!error) return std::nullopt;
  Writer out;
  out.put(static_cast<std::uint32_t>(Tag::error));
  out.put(static_cast<std::uint32_t>(*error));
  return out.take();
}

template <class Answer>
std::optional<Answer> decodedError(Reader& in) {
  auto error = errorFrom(in.get<std::uint32_t>());
  if (!in.complete() || !error) return std::nullopt;
  return Answer(*error);
}

// A descriptor of ours, closed with it.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// With `descriptor`, it goes along with the first byte.
bool writeAll(int socket, const char* data, std::size_t size, int descriptor = -1) {
  while (size > 0) {
    iovec part{const_cast<char*>(data), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (descriptor >= 0) {
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      cmsghdr* passed = CMSG_FIRSTHDR(&message);
      passed->cmsg_level = SOL_SOCKET;
      passed->cmsg_type = SCM_RIGHTS;
      passed->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(passed), &descriptor, sizeof descriptor);
    }
    // A worker that has gone must not end the application with SIGPIPE.
    ssize_t n = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    descriptor = -1;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A descriptor that comes along is kept in `passed`; a second one, or one
// cut short, fails the read.
bool readAll(int socket, char* data, std::size_t size, Descriptor& passed) {
  while (size > 0) {
    iovec part{data, size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bool refused = (message.msg_flags & MSG_CTRUNC) != 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      for (std::size_t i = 0; i < (c->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
        if (passed.get() >= 0) refused = true;
        Descriptor got(fd);
        if (passed.get() < 0) passed = std::move(got);
      }
    }
    if (refused) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool sendFrame(int socket, std::string_view payload, int descriptor) {
  if (payload.size() > longestFrame) return false;
  std::string frame(sizeof(std::uint32_t), '\0');
  auto size = static_cast<std::uint32_t>(payload.size());
  std::memcpy(frame.data(), &size, sizeof size);
  frame.append(payload);
  return writeAll(socket, frame.data(), frame.size(), descriptor);
}

std::optional<std::string> receiveFrame(int socket, Descriptor& passed) {
  std::uint32_t size = 0;
  if (!readAll(socket, reinterpret_cast<char*>(&size), sizeof size, passed) || size > longestFrame)
    return std::nullopt;
  std::string payload(size, '\0');
  if (!readAll(socket, payload.data(), size, passed)) return std::nullopt;
  return payload;
}

// The pixels travel in memory of their own, whose descriptor goes with the
// request's header: a screen's 33 MB copied into a socket and out again
// kept the worker waiting longer than its engines take to load. Sealed
// before it goes, so that it can't change under the worker, nor shrink
// (which would end it on a read past the end).
constexpr int pixelSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

Descriptor sharedPixels(const QImage& image, std::size_t rowBytes) {
  const std::size_t bytes = rowBytes * static_cast<std::size_t>(image.height());
  Descriptor memory(::memfd_create("pictrove-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (memory.get() < 0 || ::ftruncate(memory.get(), static_cast<off_t>(bytes)) != 0) return {};
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, memory.get(), 0);
  if (mapped == MAP_FAILED) return {};
  auto* out = static_cast<char*>(mapped);
  if (static_cast<std::size_t>(image.bytesPerLine()) == rowBytes) {
    std::memcpy(out, image.constBits(), bytes);
  } else {
    for (int y = 0; y < image.height(); ++y) std::memcpy(out + y * rowBytes, image.constScanLine(y), rowBytes);
  }
  ::munmap(mapped, bytes);
  if (::fcntl(memory.get(), F_ADD_SEALS, pixelSeals) != 0) return {};
  return memory;
}

struct Mapping {
  void* address;
  std::size_t size;
};

// An image over the pixels a request's descriptor holds, read in place;
// none unless it is sealed as sent and exactly as large as the header says.
QImage mappedPixels(const Descriptor& memory, int width, int height, QImage::Format format, std::size_t rowBytes) {
  const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);
  struct stat status{};
  if (memory.get() < 0 || ::fstat(memory.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::size_t>(status.st_size) != bytes)
    return {};
  const int seals = ::fcntl(memory.get(), F_GET_SEALS);
  if (seals < 0 || (seals & pixelSeals) != pixelSeals) return {};
  void* mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, memory.get(), 0);
  if (mapped == MAP_FAILED) return {};
  auto* mapping = new Mapping{mapped, bytes};
  QImage image(
      static_cast<const uchar*>(mapped), width, height, static_cast<qsizetype>(rowBytes), format,
      [](void* info) {
        auto* m = static_cast<Mapping*>(info);
        ::munmap(m->address, m->size);
        delete m;
      },
      mapping);
  if (image.isNull()) {
    ::munmap(mapped, bytes);
    delete mapping;
  }
  return image;
}

// Rows go as a new image of that size lays them out, whatever the sender's
// (an image over a capture's buffer may have longer ones).
std::size_t rowBytesOf(int width, int depth) {
  return static_cast<std::size_t>((static_cast<std::int64_t>(width) * depth + 31) / 32 * 4);
}

// The formats sent as they are; any other is converted to the first. Taken
// as a number, which may be anything when it comes off the socket.
bool isSentAsItIs(std::int32_t format) {
  for (QImage::Format sent : {QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32, QImage::Format_RGB32,
                              QImage::Format_RGB888, QImage::Format_Grayscale8})
    if (format == static_cast<std::int32_t>(sent)) return true;
  return false;
}

}  // namespace

bool sendFrame(int socket, std::string_view payload) { return sendFrame(socket, payload, -1); }

// A frame that brings a descriptor is none of ours.
std::optional<std::string> receiveFrame(int socket) {
  Descriptor passed;
  auto frame = receiveFrame(socket, passed);
  if (passed.get() >= 0) return std::nullopt;
  return frame;
}

bool sendRequest(int socket, Job job, const QImage& image) {
  const QImage sent = image.isNull() || isSentAsItIs(image.format())
                          ? image
                          : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (!image.isNull() && sent.isNull()) return false;
  const std::size_t rowBytes = rowBytesOf(sent.width(), sent.depth());
  Writer header;
  header.put(static_cast<std::uint32_t>(job));
  header.put(static_cast<std::int32_t>(sent.width()));
  header.put(static_cast<std::int32_t>(sent.height()));
  header.put(static_cast<std::int32_t>(sent.format()));
  header.put(static_cast<std::int64_t>(rowBytes * static_cast<std::size_t>(sent.height())));
  if (sent.isNull()) return sendFrame(socket, header.take(), -1);
  Descriptor pixels = sharedPixels(sent, rowBytes);
  return pixels.get() >= 0 && sendFrame(socket, header.take(), pixels.get());
}

bool sendPreparation(int socket, bool correctsLanguage, QSize size) {
  Writer header;
  header.put(static_cast<std::uint32_t>(correctsLanguage ? Job::correctedEngines : Job::engines));
  header.put(static_cast<std::int32_t>(size.width()));
  header.put(static_cast<std::int32_t>(size.height()));
  header.put(static_cast<std::int32_t>(QImage::Format_Invalid));
  header.put(static_cast<std::int64_t>(0));
  return sendFrame(socket, header.take());
}

std::optional<Request> receiveRequest(int socket, const std::function<void(Job, QSize)>& heard) {
  Descriptor pixels;
  auto frame = receiveFrame(socket, pixels);
  if (!frame) return std::nullopt;
  Reader header(*frame);
  auto job = header.get<std::uint32_t>();
  auto width = header.get<std::int32_t>(), height = header.get<std::int32_t>();
  auto format = header.get<std::int32_t>();
  auto bytes = header.get<std::int64_t>();
  if (!header.complete() || job < 1 || job > 7) return std::nullopt;
  Request request{static_cast<Job>(job), {}};
  if (request.job == Job::engines || request.job == Job::correctedEngines) {
    if (width < 0 || height < 0 || width > longestSide || height > longestSide || bytes != 0 || pixels.get() >= 0)
      return std::nullopt;
    if (heard) heard(request.job, QSize(width, height));
    return request;
  }
  if (width == 0 && height == 0 && bytes == 0) return pixels.get() < 0 ? std::optional(request) : std::nullopt;
  if (width < 1 || height < 1 || width > longestSide || height > longestSide || !isSentAsItIs(format))
    return std::nullopt;
  const auto qformat = static_cast<QImage::Format>(format);
  const std::size_t rowBytes = rowBytesOf(width, QImage::toPixelFormat(qformat).bitsPerPixel());
  // A sender that laid the rows out otherwise.
  if (static_cast<std::size_t>(bytes) != rowBytes * static_cast<std::size_t>(height)) return std::nullopt;
  if (heard) heard(request.job, QSize(width, height));
  request.image = mappedPixels(pixels, width, height, qformat, rowBytes);
  if (request.image.isNull()) return std::nullopt;
  return request;
}

std::string encode(const TextAnswer& answer) {
  if (auto error = errorAnswer(answer)) return *error;
  Writer out;
  const auto& text = std::get<RecognizedText>(answer);
  out.put(static_cast<std::uint32_t>(Tag::found));
  out.put(static_cast<std::uint32_t>(text.lines.size()));
  for (const auto& line : text.lines) {
    out.put(std::string_view(line.text));
    out.put(line.box);
    out.put(static_cast<std::uint32_t>(line.characterBoxes.size()));
    for (const auto& box : line.characterBoxes) {
      out.put(static_cast<std::uint8_t>(box.has_value()));
      if (box) out.put(*box);
    }
  }
  return out.take();
}

std::string encode(const FacesAnswer& answer) {
  if (auto error = errorAnswer(answer)) return *error;
  Writer out;
  const auto& faces = std::get<std::vector<Rect>>(answer);
  out.put(static_cast<std::uint32_t>(Tag::found));
  out.put(static_cast<std::uint32_t>(faces.size()));
  for (const auto& face : faces) out.put(face);
  return out.take();
}

std::optional<TextAnswer> decodeText(std::string_view frame) {
  Reader in(frame);
  auto tag = in.get<std::uint32_t>();
  if (tag == static_cast<std::uint32_t>(Tag::error)) return decodedError<TextAnswer>(in);
  if (tag != static_cast<std::uint32_t>(Tag::found)) return std::nullopt;
  RecognizedText text;
  // A line is at least its text's length, its box and its boxes' count.
  constexpr std::size_t shortestLine = 4 + 4 * 8 + 4;
  for (auto lines = in.count(shortestLine); lines > 0; --lines) {
    RecognizedText::Line line;
    line.text = in.text();
    line.box = in.rect();
    for (auto boxes = in.count(1); boxes > 0; --boxes) {
      auto has = in.get<std::uint8_t>();
      if (has > 1) return std::nullopt;
      line.characterBoxes.push_back(has ? std::optional<Rect>(in.rect()) : std::nullopt);
    }
    text.lines.push_back(std::move(line));
  }
  if (!in.complete()) return std::nullopt;
  return TextAnswer(std::move(text));
}

std::optional<FacesAnswer> decodeFaces(std::string_view frame) {
  Reader in(frame);
  auto tag = in.get<std::uint32_t>();
  if (tag == static_cast<std::uint32_t>(Tag::error)) return decodedError<FacesAnswer>(in);
  if (tag != static_cast<std::uint32_t>(Tag::found)) return std::nullopt;
  std::vector<Rect> faces;
  for (auto n = in.count(4 * 8); n > 0; --n) faces.push_back(in.rect());
  if (!in.complete()) return std::nullopt;
  return FacesAnswer(std::move(faces));
}

}  // namespace pictrove::TextWorkerWire
