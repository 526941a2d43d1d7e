#pragma once
// Part of the FrameSource (Platform/FrameSource.h) of Wayland desktops.
// Where the picture of a screen stream's buffer lies, when it can be read.
#include <cstdint>
#include <optional>

#include <QSize>

struct spa_buffer;

namespace pictrove::StreamBuffer {

struct Picture {
  const std::uint8_t* pixels = nullptr;
  int stride = 0;
};

// The first plane's picture of `size`: none when the buffer is flagged
// damaged (in its header or at its chunk), is empty (only the pointer
// moved, in a stream that carries it apart) or runs past its memory.
std::optional<Picture> picture(const spa_buffer& buffer, QSize size);

}  // namespace pictrove::StreamBuffer
