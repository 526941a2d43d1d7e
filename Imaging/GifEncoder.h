#pragma once
#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>

namespace pictrove::GifEncoder {

// A GIF89a that loops forever, every frame shown for `delayCentiseconds`,
// all frames sharing one 256-colour palette. Nothing without frames or when
// quantising fails.
std::optional<QByteArray> encode(const std::vector<QImage>& frames, int delayCentiseconds);

}  // namespace pictrove::GifEncoder
