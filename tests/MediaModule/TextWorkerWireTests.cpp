// What crosses the socket between the application and its text worker.

#include "MediaModule/TextWorkerWire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace pictrove {
namespace {

using namespace TextWorkerWire;

// Checks the wire format twice over: answers as byte strings, encoded and decoded in memory, and
// requests as frames through a real socket pair. The answer tests start from one sample text,
// first requiring an equal value back, then damaging its bytes at known offsets and requiring a
// refusal. The request tests send on ends[0] and receive on ends[1], with a callback that records
// the job and size the receiver hears. Broken requests are built by hand from raw integers, and
// the sending end is closed before receiving, so that a read for more bytes meets the end of the
// stream instead of waiting forever.
struct SocketPair {
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0); }
  ~SocketPair() {
    for (int end : ends)
      if (end >= 0) ::close(end);
  }
  // The -1 keeps the destructor from closing the descriptor again, by when its number could belong
  // to another open file.
  void closeSender() {
    ::close(ends[0]);
    ends[0] = -1;
  }
  int ends[2] = {-1, -1};
};

// The first line has three character boxes, the middle one absent, for a longer text, so the
// number of boxes need not match the characters. The second line has no text and no boxes, which
// must survive as a line of its own.
RecognizedText sampleText() {
  RecognizedText text;
  text.lines.push_back({"Pay é 4242", Rect(0.1, 0.8, 0.5, 0.05),
                        {Rect(0.1, 0.8, 0.01, 0.05), std::nullopt, Rect(0.12, 0.8, 0.01, 0.05)}, -8.5});
  text.lines.push_back({"", Rect(), {}});
  return text;
}

TEST(TextWorkerWire, AnswersComeBackAsTheyWent) {
  // A text without lines and an error are different answers, and each must come back as itself.
  for (const TextAnswer& answer : {TextAnswer(sampleText()), TextAnswer(RecognizedText{}),
                                   TextAnswer(RecognitionError::textUnavailable),
                                   TextAnswer(RecognitionError::textFailed)}) {
    auto decoded = decodeText(encode(answer));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, answer);
  }
  for (const FacesAnswer& answer : {FacesAnswer(std::vector<Rect>{Rect(1, 2, 30, 40), Rect(5, 6, 7, 8)}),
                                    FacesAnswer(std::vector<Rect>{}), FacesAnswer(RecognitionError::facesFailed)}) {
    auto decoded = decodeFaces(encode(answer));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, answer);
  }
}

TEST(TextWorkerWire, ABrokenAnswerIsNoAnswer) {
  const std::string text = encode(TextAnswer(sampleText()));
  // Size 0 is included, so empty input is refused too.
  const std::string faces = encode(FacesAnswer(std::vector<Rect>{Rect(1, 2, 3, 4)}));
  // Every cut short, and one byte too many.
  for (std::size_t size = 0; size < text.size(); ++size) EXPECT_FALSE(decodeText(text.substr(0, size))) << size;
  for (std::size_t size = 0; size < faces.size(); ++size) EXPECT_FALSE(decodeFaces(faces.substr(0, size))) << size;
  EXPECT_FALSE(decodeText(text + '\0'));
  EXPECT_FALSE(decodeFaces(faces + '\0'));

  // Lays the values out as raw 32-bit integers in the machine's byte order. The first is the kind
  // of answer: 0 for a result, followed by its count, and 1 for an error, followed by its code.
  auto numbers = [](std::initializer_list<std::uint32_t> values) {
    std::string bytes;
    for (auto value : values) bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return bytes;
  };
  // An unknown kind of answer, an unknown error, a count no frame could
  // hold (which must not be allocated), a box marker that is neither.
  EXPECT_FALSE(decodeText(numbers({7})));
  EXPECT_FALSE(decodeText(numbers({1, 9})));
  EXPECT_FALSE(decodeFaces(numbers({1, 4})));
  EXPECT_FALSE(decodeText(numbers({0, 0xFFFFFFFF})));
  EXPECT_FALSE(decodeFaces(numbers({0, 0xFFFFFFFF})));
  std::string badMarker = encode(TextAnswer(sampleText()));
  // The first line's first marker follows its text, box, angle and count.
  const std::size_t marker = 4 + 4 + 4 + std::string("Pay é 4242").size() + 32 + 8 + 4;
  // The offset is 12 + 11 + 32 + 8 + 4 = 67: é takes two bytes in UTF-8, so the ten characters
  // count as eleven. A change to the sample's first line or to the field order moves it.
  badMarker[marker] = 2;
  EXPECT_FALSE(decodeText(badMarker));
  // An angle that is no number.
  std::string badAngle = encode(TextAnswer(sampleText()));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The 8-byte angle and the 4-byte box count stand right before the marker, so the angle starts
  // at 67 - 12 = 55.
  badAngle.replace(marker - 12, 8, reinterpret_cast<const char*>(&nan), 8);
  EXPECT_FALSE(decodeText(badAngle));
}

TEST(TextWorkerWire, ImagesArriveWhole) {
  QImage rgb(37, 11, QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) rgb.setPixel(x, y, qRgb(x * 7, y * 20, (x + y) % 256));
  QImage translucent = rgb.convertToFormat(QImage::Format_ARGB32);
  translucent.setPixel(3, 4, qRgba(10, 20, 30, 40));
  // Formats the worker doesn't take arrive converted, with the same pixels.
  QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8);
  QImage mono = rgb.convertToFormat(QImage::Format_Mono);
  // Rows longer than the pixels, as over a capture's buffer.
  const int longRow = rgb.bytesPerLine() + 12;
  // A row is 37 * 4 = 148 bytes, padded here to 160. The 0xAB filling would show up in the
  // comparison if padding were sent as pixels. The QImage made over this buffer doesn't own it, so
  // the buffer must outlive it.
  std::vector<uchar> buffer(static_cast<std::size_t>(longRow) * rgb.height(), 0xAB);
  for (int y = 0; y < rgb.height(); ++y) std::memcpy(&buffer[y * longRow], rgb.constScanLine(y), rgb.bytesPerLine());
  QImage strided(buffer.data(), rgb.width(), rgb.height(), longRow, QImage::Format_RGB32);
  for (const QImage& image : {rgb, translucent, indexed, mono, strided, QImage()}) {
    SocketPair pair;
    // Sent from another thread, as the application sends to its worker.
    std::thread sender([&] { EXPECT_TRUE(sendRequest(pair.ends[0], Job::faces, image)); });
    std::optional<std::pair<Job, QSize>> heard;
    auto request = receiveRequest(pair.ends[1], [&](Job job, QSize size) { heard = {job, size}; });
    // Joined before the first ASSERT, which returns from the test on failure: destroying a thread
    // that is still joinable ends the process.
    sender.join();
    ASSERT_TRUE(request) << image.format();
    EXPECT_EQ(request->job, Job::faces);
    // A null image still arrives as a request, but the callback isn't called for it.
    EXPECT_EQ(heard, image.isNull() ? std::nullopt : std::optional(std::pair(Job::faces, image.size())));
    EXPECT_EQ(request->image.isNull(), image.isNull());
    // Both sides are converted to one format, since the received image may have another format
    // than the one sent.
    EXPECT_EQ(request->image.convertToFormat(QImage::Format_ARGB32),
              image.convertToFormat(QImage::Format_ARGB32))
        << image.format();
  }
}

TEST(TextWorkerWire, APreparationCarriesItsKindAndSizeAlone) {
  for (bool corrects : {false, true}) {
    SocketPair pair;
    ASSERT_TRUE(sendPreparation(pair.ends[0], corrects, QSize(3840, 2160)));
    std::optional<std::pair<Job, QSize>> heard;
    auto request = receiveRequest(pair.ends[1], [&](Job job, QSize size) { heard = {job, size}; });
    ASSERT_TRUE(request);
    const Job kind = corrects ? Job::correctedEngines : Job::engines;
    EXPECT_EQ(request->job, kind);
    EXPECT_TRUE(request->image.isNull());
    // Unlike a null image sent with a job, a preparation does reach the callback, with the size it
    // was given.
    EXPECT_EQ(heard, std::optional(std::pair(kind, QSize(3840, 2160))));
  }
}

TEST(TextWorkerWire, ABrokenRequestEndsTheStream) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The sender gone before the pixels.
    SocketPair pair;
    std::string header;
    // The header is four 32-bit integers, job, width, height and format, then a 64-bit byte count:
    // 24 bytes in all.
    for (std::int32_t value : {3, 64, 64, static_cast<std::int32_t>(QImage::Format_RGB32)})
      header.append(reinterpret_cast<const char*>(&value), sizeof value);
    std::int64_t bytes = image.sizeInBytes();
    header.append(reinterpret_cast<const char*>(&bytes), sizeof bytes);
    ASSERT_TRUE(sendFrame(pair.ends[0], header));
    pair.closeSender();
    // What the header says is told before the pixels are waited for.
    std::optional<QSize> heard;
    EXPECT_FALSE(receiveRequest(pair.ends[1], [&](Job, QSize size) { heard = size; }));
    EXPECT_EQ(heard, QSize(64, 64));
  }
  struct Case {
    const char* what;
    std::int32_t job, width, height, format;
    std::int64_t bytes;
  };
  const std::int32_t rgb32 = QImage::Format_RGB32;
  // Each case spoils one thing. 64 * 64 * 3 = 12288 bytes disagrees with the 16384 that RGB32
  // needs, while the too large image's 40,000,000,000 bytes agree with its 100000 by 100000
  // pixels, so only its size is wrong.
  for (const Case& c : {Case{"unknown job", 8, 64, 64, rgb32, 64 * 64 * 4}, Case{"no job", 0, 64, 64, rgb32, 64 * 64 * 4},
                        Case{"engines with pixels", 6, 64, 64, rgb32, 64 * 64 * 4},
                        Case{"engines for a negative size", 7, -1, 64, QImage::Format_Invalid, 0},
                        Case{"rows of another length", 1, 64, 64, rgb32, 64 * 64 * 3},
                        Case{"unknown format", 1, 64, 64, 999, 64 * 64 * 4},
                        Case{"indexed, without its colours", 1, 64, 64, QImage::Format_Indexed8, 64 * 64},
                        Case{"negative width", 1, -64, 64, rgb32, 64 * 64 * 4},
                        Case{"too large", 1, 100000, 100000, rgb32, 40'000'000'000}}) {
    SocketPair pair;
    std::string header;
    for (std::int32_t value : {c.job, c.width, c.height, c.format})
      header.append(reinterpret_cast<const char*>(&value), sizeof value);
    header.append(reinterpret_cast<const char*>(&c.bytes), sizeof c.bytes);
    ASSERT_TRUE(sendFrame(pair.ends[0], header));
    pair.closeSender();
    EXPECT_FALSE(receiveRequest(pair.ends[1])) << c.what;
  }
  // The end of the stream is no request.
  SocketPair pair;
  pair.closeSender();
  EXPECT_FALSE(receiveRequest(pair.ends[1]));
}

}  // namespace
}  // namespace pictrove
