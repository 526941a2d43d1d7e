#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pictrove::ParallelDeflate {

// The bytes of one piece, reused from piece to piece and from one stream to
// the next. Growing leaves the new bytes unset, since the producer writes
// every byte it asks for.
class PieceBytes {
 public:
  // Room for exactly `size` bytes; the earlier contents are not kept.
  std::uint8_t* resize(std::size_t size);
  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  // Room of at least `size` bytes for the producer's own use while it makes
  // a piece (rows before filtering), kept the same way; not compressed.
  std::uint8_t* scratch(std::size_t size);

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::unique_ptr<std::uint8_t[]> scratch_;
  std::size_t scratchCapacity_ = 0;
};

// Fills `bytes` with piece number `piece` of the data; false when it cannot.
using Producer = std::function<bool(std::size_t piece, PieceBytes& bytes)>;

// How hard to try. Every piece is compressed at `level`, from 0, the
// fastest, to 3. One that comes out at most a sixteenth of its size (only
// text, flat colour, drawings) is compressed again by libdeflate at
// `denseLevel` (1 to 12; 0 never), and the smaller kept: such pieces took
// little time, and a slower search gains most on them.
//
// When `fitted`, every piece is first coded with a Huffman code fitted to
// it (FittedDeflate), which is all a photo's filtered rows need; only one
// that comes out at most a quarter of its size, where repeats may be found,
// is then compressed at `level` too (`onlyFitted`: never), the smallest kept.
struct Effort {
  static constexpr int onlyFitted = -1;
  int level = 2;
  int denseLevel = 0;
  bool fitted = false;
};

// One zlib stream in its parts, for a caller that frames them itself (PNG's
// IDAT chunks) without joining them first: the two header bytes, each
// piece's deflate bytes in order, then the Adler-32 of all the data, most
// significant byte first. Its parts' buffers are kept for the next stream
// when it goes.
struct Stream {
  struct Part {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;
  };
  static constexpr std::uint8_t header[2] = {0x78, 0x9c};
  std::vector<Part> parts;
  std::uint32_t adler = 1;
  // Of the whole stream, header and check included.
  std::size_t size() const;

  Stream() = default;
  Stream(Stream&&) = default;
  Stream& operator=(Stream&&);
  ~Stream();
};

// What compressing keeps for the next compression, while compressions follow
// one another: each thread's compressor tables and piece buffers, and the
// buffers of the last stream's parts. All of it goes once none was used for
// two seconds, and its memory back to the system; at most as many threads'
// worth and one large screen's parts are kept.
std::size_t keptBuffers();
// Lets go of it now.
void letGoOfKept();

// Each piece's part in order, as soon as it and every one before it are
// made, with the Adler-32 of the data up to its end: for a caller that
// writes the stream out while the rest is still being compressed. Called by
// the thread that made the last of them, one call at a time; none after a
// piece that failed.
using Ready = std::function<void(std::size_t piece, const Stream::Part& part, std::uint32_t adler)>;

// The stream of zlibCompress below, in its parts.
std::optional<Stream> zlibStream(std::size_t pieces, const Producer& produce, Effort effort, const Ready& ready = {});

// One zlib stream of the pieces in order. The pieces are made and
// compressed at the same time, each on its own, and joined into one deflate
// stream: each piece but the last ends with an empty stored block instead of
// a final block. The output depends only on the pieces and the effort, not
// on the number of threads. Nothing when a producer fails or throws, or
// memory runs out.
std::optional<std::vector<std::uint8_t>> zlibCompress(std::size_t pieces, const Producer& produce, Effort effort);

// The same for contiguous data, in pieces of 1 MiB.
std::optional<std::vector<std::uint8_t>> zlibCompress(const std::uint8_t* data, std::size_t size, Effort effort);

}  // namespace pictrove::ParallelDeflate
