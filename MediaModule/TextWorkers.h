#pragma once

// The application reads text and finds faces in worker processes, the
// bundle's Libraries/pictrove-text, started on first use. Tesseract and
// OpenCV, once loaded, stay in a process until it ends (they define symbols
// the loader must keep unique), so only a process of their own gives their
// memory back. A worker serves one request at a time and is kept for the
// next; workers idle for the quiet period end, and the next request starts
// one again. The forwarders (Forwarders/) call through here.

#include <chrono>
#include <cstddef>
#include <variant>
#include <vector>

#include <QImage>

#include "Imaging/RecognitionError.h"
#include "Core/AI/RecognizedText.h"

namespace pictrove::TextWorkers {

// textUnavailable when no worker can be started, textFailed when one fails.
std::variant<RecognizedText, RecognitionError> recognize(const QImage& image, bool correctsLanguage, bool smallType);
// Has a worker, started for it if none is idle, load the engines a reading
// of an image of `size` will want; the reading that follows finds it idle.
void prepare(bool correctsLanguage, QSize size);
// facesUnavailable and facesFailed in the same way.
std::variant<std::vector<Rect>, RecognitionError> faces(const QImage& image);

// How long a worker is kept without a request: 5 s unless changed.
void setQuietPeriod(std::chrono::milliseconds quiet);
// Ends the idle workers now.
void endIdle();
std::size_t idleCount();
// The process ids of the workers running now, idle or busy.
std::vector<int> processes();

}  // namespace pictrove::TextWorkers
