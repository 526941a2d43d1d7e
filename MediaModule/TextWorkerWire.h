#pragma once

// What passes between the application and its text worker (TextWorkers.h)
// over their socket: a request (what to find, then the image's pixels) and
// its answer, each in frames of a length and bytes. Both ends are this build
// on this machine, so numbers go in the machine's own order; every read is
// still checked, and a short or odd frame counts as a failed worker.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <QImage>

#include "Imaging/RecognitionError.h"
#include "Core/AI/RecognizedText.h"

namespace pictrove::TextWorkerWire {

// The small kinds read each piece at twice its size (TextRecognition.h). The
// engines kinds carry an image's size and no pixels, and get no answer: the
// worker loads the engines a reading of that kind will want while the
// application still decodes the image.
enum class Job : std::uint32_t {
  text = 1,
  correctedText = 2,
  faces = 3,
  smallText = 4,
  correctedSmallText = 5,
  engines = 6,
  correctedEngines = 7,
};

using TextAnswer = std::variant<RecognizedText, RecognitionError>;
using FacesAnswer = std::variant<std::vector<Rect>, RecognitionError>;

struct Request {
  Job job = Job::text;
  QImage image;  // null for an empty image, and for the engines kinds
};

// Writes the whole request; false when the socket fails.
bool sendRequest(int socket, Job job, const QImage& image);
// Asks for the engines a reading of an image of `size` will want; false when
// the socket fails.
bool sendPreparation(int socket, bool correctsLanguage, QSize size);
// The next request; none at the end of the stream or for a malformed one.
// `heard` learns the job and the image's size before the pixels are read,
// so that work that needs only those can start while they arrive.
std::optional<Request> receiveRequest(int socket, const std::function<void(Job, QSize)>& heard = {});

bool sendFrame(int socket, std::string_view payload);
std::optional<std::string> receiveFrame(int socket);

std::string encode(const TextAnswer& answer);
std::string encode(const FacesAnswer& answer);
std::optional<TextAnswer> decodeText(std::string_view frame);
std::optional<FacesAnswer> decodeFaces(std::string_view frame);

}  // namespace pictrove::TextWorkerWire
