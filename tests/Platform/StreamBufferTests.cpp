#include <gtest/gtest.h>

#include <vector>

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>

#include "Platform/Wayland/PipeWire/StreamBuffer.h"

namespace pictrove {
namespace {

// One plane of a 4×2 picture with padded rows, and a header, as PipeWire
// hands a screen stream's buffer over.
struct Buffer {
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(64, 7);
  spa_chunk chunk{8, 40, 20, 0};  // offset, size, stride, flags
  spa_meta_header header{};
  spa_meta meta{SPA_META_Header, sizeof(spa_meta_header), &header};
  spa_data data{};
  spa_buffer buffer{};

  Buffer() {
    data.type = SPA_DATA_MemPtr;
    data.maxsize = static_cast<std::uint32_t>(memory.size());
    data.data = memory.data();
    data.chunk = &chunk;
    buffer.n_metas = 1;
    buffer.metas = &meta;
    buffer.n_datas = 1;
    buffer.datas = &data;
  }
};

// Only a whole, undamaged picture is read; one flagged damaged in its header
// or at its chunk, an empty chunk or one past the memory is left out.
TEST(StreamBuffer, ReadsOnlyAWholeUndamagedPicture) {
  struct Case {
    const char* name;
    void (*change)(Buffer&);
    bool read;
  } cases[] = {
      {"whole", [](Buffer&) {}, true},
      {"damaged, says the header", [](Buffer& b) { b.header.flags = SPA_META_HEADER_FLAG_CORRUPTED; }, false},
      {"damaged, says the chunk", [](Buffer& b) { b.chunk.flags = SPA_CHUNK_FLAG_CORRUPTED; }, false},
      {"empty chunk", [](Buffer& b) { b.chunk.size = 0; }, false},
      {"past its memory", [](Buffer& b) { b.chunk.offset = 40; }, false},
      {"no memory mapped", [](Buffer& b) { b.data.data = nullptr; }, false},
      {"no header, whole", [](Buffer& b) { b.buffer.n_metas = 0; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer b;
    c.change(b);
    auto picture = StreamBuffer::picture(b.buffer, QSize(4, 2));
    ASSERT_EQ(picture.has_value(), c.read);
    if (!picture) continue;
    EXPECT_EQ(picture->pixels, b.memory.data() + 8);
    EXPECT_EQ(picture->stride, 20);
  }
}

}  // namespace
}  // namespace pictrove
