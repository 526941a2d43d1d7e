/*
 * Checks a PipeWire buffer's damage flags, memory and bounds, then gives a pointer into it without
 * copying, good until the buffer is queued again.
 */
#include "Platform/Wayland/PipeWire/StreamBuffer.h"

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>

namespace pictrove::StreamBuffer {

std::optional<Picture> picture(const spa_buffer& buffer, QSize size) {
  auto* header = static_cast<const spa_meta_header*>(
      spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)));
  if (header != nullptr && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED) != 0) return std::nullopt;
  if (buffer.n_datas == 0 || buffer.datas == nullptr) return std::nullopt;
  const spa_data& d = buffer.datas[0];
  if (d.data == nullptr || d.chunk == nullptr || d.chunk->size == 0) return std::nullopt;
  if ((d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0) return std::nullopt;
  const int stride = d.chunk->stride > 0 ? d.chunk->stride : size.width() * 4;
  // Counted in 64 bits so that large values don't wrap: 1920x1080 with a stride of 7680 from
  // offset 0 needs 8294400 bytes.
  const std::uint64_t end = std::uint64_t(d.chunk->offset) + std::uint64_t(stride) * std::uint64_t(size.height());
  if (end > d.maxsize) return std::nullopt;
  return Picture{static_cast<const std::uint8_t*>(d.data) + d.chunk->offset, stride};
}

}  // namespace pictrove::StreamBuffer
