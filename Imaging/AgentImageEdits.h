#pragma once
// The pixel work of the image edits agents ask for: crop, annotate, redact,
// resize and compress. Like the agent rules these build on, every failure is
// thrown: AgentUsageError with this file's sentences (and the rules' own),
// and, unchanged, ImagingError from the encoder and RecognitionError from
// text and face recognition.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QImage>

#include "Core/Agents/AgentMark.h"
#include "Core/Annotation/AnnotationColor.h"
#include "Core/Base/Geometry.h"
#include "Core/Settings/ImageFormat.h"
#include "Core/AI/RecognizedText.h"

namespace pictrove::AgentImageEdits {

// Tried in this order when compressing to a byte target.
inline constexpr double qualitySteps[] = {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1};

QImage crop(const QImage& image, const Rect& rect);

QImage annotate(const QImage& image, const std::vector<AgentMark>& marks, AnnotationColor color, double scale);

// The given rectangles pixellated, and with `automatic` also every sensitive
// text and face found; answers the image and the number of things hidden:
// each rectangle given, secret, address, card number and face once (the
// image itself and 0 when there is nothing to hide). Text already recognised
// in this image can be passed so that it is not read again.
std::pair<QImage, int> redact(const QImage& image, const std::vector<Rect>& regions, double scale, bool automatic,
                              const RecognizedText* recognized = nullptr);

QImage resize(const QImage& image, Size size);

struct Compressed {
  QByteArray data;
  int width = 0;  // the pixel size of the image encoded
  int height = 0;
};

// JPEG or HEIC bytes: at the given quality (0.7 without one), or, with a
// byte target, the largest size and highest quality that fit it, shrinking
// the image to three quarters at a time. An image from a file of
// `sourceBytes` that already meets the target is encoded once, at the best
// quality and its own size: less quality or fewer pixels weren't asked for.
Compressed compress(const QImage& image, ImageFormat format, double scale, std::optional<int> targetBytes,
                    std::optional<double> quality, std::optional<std::int64_t> sourceBytes = std::nullopt);

}  // namespace pictrove::AgentImageEdits
