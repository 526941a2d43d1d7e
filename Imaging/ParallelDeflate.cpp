#include "Imaging/ParallelDeflate.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>

#include <malloc.h>

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include "Core/Base/IdleShelf.h"
#include "Imaging/DeflateBlocks.h"
#include "Imaging/FittedDeflate.h"
#include "Core/Base/Parallel.h"

namespace pictrove::ParallelDeflate {

namespace {

constexpr std::size_t pieceSize = 1 << 20;

// Raw deflate bytes without a second copy.
using Compressed = Stream::Part;

// What one thread reuses from piece to piece, and the next compression at
// the same levels after it: the compressors' tables (a few hundred KiB) and
// the buffers the piece is made in.
struct Worker {
  Effort effort;
  std::vector<std::uint8_t> levelBuffer;
  libdeflate_compressor* dense = nullptr;
  PieceBytes bytes;
  explicit Worker(Effort e) : effort(e) {}
  ~Worker() { libdeflate_free_compressor(dense); }
};

std::size_t levelBufferSize(int level) {
  switch (level) {
    case 0: return ISAL_DEF_LVL0_DEFAULT;
    case 1: return ISAL_DEF_LVL1_DEFAULT;
    case 2: return ISAL_DEF_LVL2_DEFAULT;
    default: return ISAL_DEF_LVL3_DEFAULT;
  }
}

// A 4K screen of RGBA rows comes in 32 pieces.
constexpr std::size_t keptParts = 40;
constexpr auto keptQuiet = std::chrono::seconds(2);

// A thread's worker or a part's buffer.
struct Kept {
  std::unique_ptr<Worker> worker;
  Compressed part;
};

// Made on first use and kept to the end; its own thread lets go of what it
// holds after the quiet period.
class KeptBuffers {
 public:
  std::unique_ptr<Worker> worker(Effort effort) {
    auto kept = shelf_.take([&](const Kept& k) {
      return k.worker && k.worker->effort.level == effort.level && k.worker->effort.denseLevel == effort.denseLevel;
    });
    if (kept) return std::move(kept->worker);
    auto worker = std::make_unique<Worker>(effort);
    if (effort.level >= 0) worker->levelBuffer.resize(levelBufferSize(effort.level));
    if (effort.denseLevel > 0) worker->dense = libdeflate_alloc_compressor(effort.denseLevel);
    return worker;
  }

  // Room for `bound` bytes of output; an empty part when memory ran out.
  Compressed part(std::size_t bound) {
    auto kept = shelf_.take([&](const Kept& k) { return k.part.data && k.part.capacity >= bound; });
    if (kept) {
      kept->part.size = 0;
      return std::move(kept->part);
    }
    return Compressed{std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bound]), 0, bound};
  }

  void give(std::unique_ptr<Worker> worker) {
    if (worker && shelf_.size() < Parallel::threadCount() + keptParts) shelf_.give(Kept{std::move(worker), {}});
  }
  void give(Compressed part) {
    if (part.data && shelf_.size() < Parallel::threadCount() + keptParts) shelf_.give(Kept{nullptr, std::move(part)});
  }

  std::size_t size() { return shelf_.size(); }
  void letGo() { shelf_.releaseAll(); }

 private:
  IdleShelf<Kept> shelf_{std::chrono::duration_cast<std::chrono::milliseconds>(keptQuiet), [](std::vector<Kept>& going) {
                           going.clear();
                           // The threads' heaps give the freed pages back too.
                           ::malloc_trim(0);
                         }};
};

KeptBuffers& kept() {
  static KeptBuffers buffers;
  return buffers;
}

// Raw deflate of one piece. One that is not last ends with a full flush: an
// empty stored block that ends on a byte boundary, with no final block, so
// the next piece follows it as it is.
std::optional<Compressed> compressPiece(Worker& worker, int level, const std::uint8_t* data, std::size_t size,
                                        bool last) {
  // Incompressible data goes out as stored blocks of 5 bytes' header each
  // 64 KiB, after at most one block header of codes.
  if (size > UINT32_MAX / 2) return std::nullopt;
  const std::size_t bound = size + size / 8192 + ISAL_DEF_MAX_HDR_SIZE + 64;
  Compressed out = kept().part(bound);
  if (!out.data) return std::nullopt;
  isal_zstream stream;
  isal_deflate_stateless_init(&stream);
  stream.level = static_cast<std::uint32_t>(level);
  stream.level_buf = worker.levelBuffer.empty() ? nullptr : worker.levelBuffer.data();
  stream.level_buf_size = static_cast<std::uint32_t>(worker.levelBuffer.size());
  stream.next_in = const_cast<std::uint8_t*>(data);
  stream.avail_in = static_cast<std::uint32_t>(size);
  stream.next_out = out.data.get();
  stream.avail_out = static_cast<std::uint32_t>(bound);
  stream.end_of_stream = last ? 1 : 0;
  stream.flush = last ? NO_FLUSH : FULL_FLUSH;
  if (isal_deflate_stateless(&stream) != COMP_OK || stream.avail_in != 0) {
    kept().give(std::move(out));
    return std::nullopt;
  }
  out.size = stream.total_out;
  return out;
}

std::optional<Compressed> compressFitted(const std::uint8_t* data, std::size_t size, bool last) {
  Compressed out = kept().part(FittedDeflate::bound(size));
  if (!out.data) return std::nullopt;
  out.size = FittedDeflate::compress(data, size, last, out.data.get());
  return out;
}

// The same with libdeflate, which finds more of the long repeats of text and
// drawings but writes no flush: the final block is found in its output and
// made an ordinary one, and an empty stored block ends the piece on a byte.
std::optional<Compressed> compressDensely(libdeflate_compressor* compressor, const std::uint8_t* data,
                                          std::size_t size, bool last) {
  if (!compressor) return std::nullopt;
  std::size_t bound = libdeflate_deflate_compress_bound(compressor, size) + 8;
  Compressed out = kept().part(bound);
  if (!out.data) return std::nullopt;
  out.size = libdeflate_deflate_compress(compressor, data, size, out.data.get(), bound - 8);
  std::optional<DeflateBlocks::FinalBlock> final;
  if (out.size != 0 && last) return out;
  if (out.size != 0) final = DeflateBlocks::finalBlock(out.data.get(), out.size);
  if (!final) {
    kept().give(std::move(out));
    return std::nullopt;
  }
  out.data[final->headerBit >> 3] &= static_cast<std::uint8_t>(~(1u << (final->headerBit & 7)));
  // Bits after the end-of-block code are zero. Three of them make the header
  // of a stored block (not final); the rest of that byte is its padding.
  std::size_t bytes = (final->endBit + 7) / 8;
  std::size_t spare = bytes * 8 - final->endBit;
  out.size = bytes;
  if (spare < 3) out.data[out.size++] = 0;
  for (std::uint8_t b : {0x00, 0x00, 0xff, 0xff}) out.data[out.size++] = b;
  return out;
}

// A piece that shrinks this much holds only text, flat colour or drawings: it
// took little time, and the denser compressor gains most there (a quarter).
// Rows of windows over a photo shrink to about a tenth, where it gained some
// 6% and its time showed in the whole capture's.
constexpr std::size_t denseRatio = 16;
// Filtered photo rows code to about half their size, and a search finds
// little more in them; rows with flat colour or text come out far smaller.
constexpr std::size_t searchRatio = 4;

// The Adler-32 of two pieces from the sums of each (as zlib combines them).
std::uint32_t adler32Combined(std::uint32_t first, std::uint32_t second, std::size_t secondLength) {
  constexpr std::uint32_t base = 65521;
  std::uint32_t remainder = static_cast<std::uint32_t>(secondLength % base);
  std::uint32_t sum1 = first & 0xffff;
  std::uint32_t sum2 = static_cast<std::uint32_t>((static_cast<std::uint64_t>(remainder) * sum1) % base);
  sum1 += (second & 0xffff) + base - 1;
  sum2 += ((first >> 16) & 0xffff) + ((second >> 16) & 0xffff) + base - remainder;
  if (sum1 >= base) sum1 -= base;
  if (sum1 >= base) sum1 -= base;
  if (sum2 >= base << 1) sum2 -= base << 1;
  if (sum2 >= base) sum2 -= base;
  return sum1 | (sum2 << 16);
}

}  // namespace

namespace {

std::optional<Stream> parted(std::size_t pieces, const Producer& produce, Effort effort, const Ready& ready) {
  pieces = std::max<std::size_t>(1, pieces);
  struct Done {
    std::optional<Compressed> compressed;
    std::uint32_t adler = 1;
    std::size_t length = 0;
  };
  std::vector<Done> done(pieces);
  // Who hands the parts on: the thread that finishes a piece hands on every
  // one in order that is finished, unless another thread is at it already,
  // which then finds the new one too.
  std::mutex handing;
  std::vector<char> finished(pieces, 0);
  std::size_t nextToHand = 0;
  bool handingOn = false, broken = false;
  std::uint32_t handedAdler = 1;
  auto handOn = [&](std::size_t piece) {
    std::unique_lock lock(handing);
    finished[piece] = 1;
    if (handingOn) return;
    handingOn = true;
    while (!broken && nextToHand < pieces && finished[nextToHand]) {
      const Done& next = done[nextToHand];
      if (!next.compressed) {
        broken = true;
        break;
      }
      const std::size_t k = nextToHand++;
      lock.unlock();
      handedAdler = adler32Combined(handedAdler, next.adler, next.length);
      ready(k, *next.compressed, handedAdler);
      lock.lock();
    }
    handingOn = false;
  };
  // Whatever goes wrong, the parts made so far go back for the next stream.
  Stream stream;
  Parallel::forEach(pieces, [&](std::size_t i) {
    std::unique_ptr<Worker> worker = kept().worker(effort);
    // Pieces are alike in size: a reused buffer is seldom filled anew.
    PieceBytes& bytes = worker->bytes;
    if (produce(i, bytes)) {
      done[i].adler = libdeflate_adler32(1, bytes.data(), bytes.size());
      done[i].length = bytes.size();
      const bool last = i + 1 == pieces;
      auto& compressed = done[i].compressed;
      if (effort.fitted) {
        compressed = compressFitted(bytes.data(), bytes.size(), last);
        if (compressed && effort.level >= 0 && compressed->size * searchRatio <= bytes.size()) {
          auto searched = compressPiece(*worker, effort.level, bytes.data(), bytes.size(), last);
          if (searched && searched->size < compressed->size) std::swap(compressed, searched);
          if (searched) kept().give(std::move(*searched));
        }
      } else {
        compressed = compressPiece(*worker, effort.level, bytes.data(), bytes.size(), last);
      }
      // Without the denser one (no memory for it) the first stands.
      if (compressed && worker->dense && compressed->size * denseRatio <= bytes.size()) {
        auto denser = compressDensely(worker->dense, bytes.data(), bytes.size(), last);
        if (denser && denser->size < compressed->size) std::swap(compressed, denser);
        if (denser) kept().give(std::move(*denser));
      }
    }
    kept().give(std::move(worker));
    if (ready) handOn(i);
  });
  stream.parts.reserve(pieces);
  bool whole = true;
  for (auto& piece : done) {
    whole = whole && piece.compressed.has_value();
    if (!piece.compressed) continue;
    stream.adler = adler32Combined(stream.adler, piece.adler, piece.length);
    stream.parts.push_back(std::move(*piece.compressed));
  }
  if (!whole) return std::nullopt;
  return stream;
}

}  // namespace

std::uint8_t* PieceBytes::resize(std::size_t size) {
  if (size > capacity_) {
    data_.reset(new std::uint8_t[size]);
    capacity_ = size;
  }
  size_ = size;
  return data_.get();
}

std::uint8_t* PieceBytes::scratch(std::size_t size) {
  if (size > scratchCapacity_) {
    scratch_.reset(new std::uint8_t[size]);
    scratchCapacity_ = size;
  }
  return scratch_.get();
}

Stream& Stream::operator=(Stream&& other) {
  if (this == &other) return *this;
  for (Part& part : parts) kept().give(std::move(part));
  parts = std::move(other.parts);
  adler = other.adler;
  return *this;
}

Stream::~Stream() {
  for (Part& part : parts) kept().give(std::move(part));
}

std::size_t keptBuffers() { return kept().size(); }

void letGoOfKept() { kept().letGo(); }

std::size_t Stream::size() const {
  std::size_t total = sizeof header + 4;
  for (const Part& part : parts) total += part.size;
  return total;
}

std::optional<Stream> zlibStream(std::size_t pieces, const Producer& produce, Effort effort, const Ready& ready) {
  try {
    const int lowest = effort.fitted ? Effort::onlyFitted : 0;
    return parted(pieces, produce,
                  Effort{std::clamp(effort.level, lowest, 3), std::clamp(effort.denseLevel, 0, 12), effort.fitted},
                  ready);
  } catch (const std::exception&) {
    // Memory ran out or a producer failed; every thread has ended by now.
    return std::nullopt;
  }
}

std::optional<std::vector<std::uint8_t>> zlibCompress(std::size_t pieces, const Producer& produce, Effort effort) {
  std::optional<Stream> stream = zlibStream(pieces, produce, effort);
  if (!stream) return std::nullopt;
  try {
    std::vector<std::uint8_t> out(std::begin(Stream::header), std::end(Stream::header));
    out.reserve(stream->size());
    for (const Stream::Part& part : stream->parts) out.insert(out.end(), part.data.get(), part.data.get() + part.size);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(stream->adler >> shift));
    return out;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<std::vector<std::uint8_t>> zlibCompress(const std::uint8_t* data, std::size_t size, Effort effort) {
  std::size_t pieces = (size + pieceSize - 1) / pieceSize;
  return zlibCompress(pieces, [&](std::size_t i, PieceBytes& bytes) {
    std::size_t start = i * pieceSize, length = std::min(pieceSize, size - start);
    if (length > 0) std::memcpy(bytes.resize(length), data + start, length);
    else bytes.resize(0);
    return true;
  }, effort);
}

}  // namespace pictrove::ParallelDeflate
