#include "MediaModule/TextWorkerWire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Core/Base/HugePages.h"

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

bool writeAll(int socket, const char* data, std::size_t size) {
  while (size > 0) {
    // A worker that has gone must not end the application with SIGPIPE.
    ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool readAll(int socket, char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::read(socket, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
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

bool sendFrame(int socket, std::string_view payload) {
  if (payload.size() > longestFrame) return false;
  auto size = static_cast<std::uint32_t>(payload.size());
  return writeAll(socket, reinterpret_cast<const char*>(&size), sizeof size) &&
         writeAll(socket, payload.data(), payload.size());
}

std::optional<std::string> receiveFrame(int socket) {
  std::uint32_t size = 0;
  if (!readAll(socket, reinterpret_cast<char*>(&size), sizeof size) || size > longestFrame) return std::nullopt;
  std::string payload(size, '\0');
  if (!readAll(socket, payload.data(), size)) return std::nullopt;
  return payload;
}

bool sendRequest(int socket, Job job, const QImage& image) {
  const QImage sent = image.isNull() || isSentAsItIs(image.format())
                          ? image
                          : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (!image.isNull() && sent.isNull()) return false;
  // Rows go as a new image of that size lays them out, whatever the
  // sender's (an image over a capture's buffer may have longer ones).
  const auto rowBytes = static_cast<std::size_t>((static_cast<std::int64_t>(sent.width()) * sent.depth() + 31) / 32 * 4);
  Writer header;
  header.put(static_cast<std::uint32_t>(job));
  header.put(static_cast<std::int32_t>(sent.width()));
  header.put(static_cast<std::int32_t>(sent.height()));
  header.put(static_cast<std::int32_t>(sent.format()));
  header.put(static_cast<std::int64_t>(rowBytes * static_cast<std::size_t>(sent.height())));
  if (!sendFrame(socket, header.take())) return false;
  if (static_cast<std::size_t>(sent.bytesPerLine()) == rowBytes)
    return writeAll(socket, reinterpret_cast<const char*>(sent.constBits()), rowBytes * sent.height());
  for (int y = 0; y < sent.height(); ++y)
    if (!writeAll(socket, reinterpret_cast<const char*>(sent.constScanLine(y)), rowBytes)) return false;
  return true;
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
  auto frame = receiveFrame(socket);
  if (!frame) return std::nullopt;
  Reader header(*frame);
  auto job = header.get<std::uint32_t>();
  auto width = header.get<std::int32_t>(), height = header.get<std::int32_t>();
  auto format = header.get<std::int32_t>();
  auto bytes = header.get<std::int64_t>();
  if (!header.complete() || job < 1 || job > 7) return std::nullopt;
  Request request{static_cast<Job>(job), {}};
  if (request.job == Job::engines || request.job == Job::correctedEngines) {
    if (width < 0 || height < 0 || width > longestSide || height > longestSide || bytes != 0) return std::nullopt;
    if (heard) heard(request.job, QSize(width, height));
    return request;
  }
  if (width == 0 && height == 0 && bytes == 0) return request;
  if (width < 1 || height < 1 || width > longestSide || height > longestSide || !isSentAsItIs(format))
    return std::nullopt;
  request.image = QImage(width, height, static_cast<QImage::Format>(format));
  // Out of memory, or a sender that laid the rows out otherwise.
  if (request.image.isNull() || request.image.sizeInBytes() != bytes) return std::nullopt;
  // A screen's pixels read into small pages paid a fault for every 4 KiB,
  // which took longer than the copy through the socket.
  HugePages::preferWhole(request.image.bits(), static_cast<std::size_t>(bytes));
  if (heard) heard(request.job, request.image.size());
  if (!readAll(socket, reinterpret_cast<char*>(request.image.bits()), static_cast<std::size_t>(bytes)))
    return std::nullopt;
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
    out.put(line.angle);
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
  // A line is at least its text's length, its box, its angle and its boxes' count.
  constexpr std::size_t shortestLine = 4 + 4 * 8 + 8 + 4;
  for (auto lines = in.count(shortestLine); lines > 0; --lines) {
    RecognizedText::Line line;
    line.text = in.text();
    line.box = in.rect();
    line.angle = in.get<double>();
    if (!std::isfinite(line.angle)) return std::nullopt;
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
