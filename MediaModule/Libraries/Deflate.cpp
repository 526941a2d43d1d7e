// libdeflate's functions that compress a PNG's dense pieces, inflate a
// screenshot's pixels and sum its bytes, forwarded to it on the first call
// (SystemLibrary.h).
#include <libdeflate.h>

#include "MediaModule/Libraries/SystemLibrary.h"

namespace {
// Each forwarder here uses the required lookup, so without libdeflate the first call ends the
// program rather than returning an error.
constexpr const char* deflateLibrary = "libdeflate.so.0";
}

extern "C" {

// Any 32-bit number is a possible checksum, so a missing library couldn't be told through the
// result. A sum starts from 1, and passing the last result as `adler` continues it over the next
// buffer.
uint32_t libdeflate_adler32(uint32_t adler, const void* buffer, size_t len) {
  PICTROVE_FORWARD_REQUIRED(deflateLibrary, libdeflate_adler32);
  return real(adler, buffer, len);
}

// A nullptr from here means that memory ran out, not that the library is missing.
libdeflate_decompressor* libdeflate_alloc_decompressor() {
  PICTROVE_FORWARD_REQUIRED(deflateLibrary, libdeflate_alloc_decompressor);
  return real();
}

// With a null actualOutNbytes the data must fill the output exactly: 300 bytes inflated into room
// for 400 is LIBDEFLATE_SHORT_OUTPUT. With a pointer it succeeds and 300 is stored there.
libdeflate_result libdeflate_zlib_decompress(libdeflate_decompressor* decompressor, const void* in, size_t inNbytes,
                                             void* out, size_t outNbytesAvail, size_t* actualOutNbytes) {
  PICTROVE_FORWARD_REQUIRED(deflateLibrary, libdeflate_zlib_decompress);
  return real(decompressor, in, inNbytes, out, outNbytesAvail, actualOutNbytes);
}

void libdeflate_free_decompressor(libdeflate_decompressor* decompressor) {
  PICTROVE_FORWARD_REQUIRED(deflateLibrary, libdeflate_free_decompressor);
  real(decompressor);
}

libdeflate_compressor* libdeflate_alloc_compressor(int compressionLevel) {
  PICTROVE_FORWARD_REQUIRED(deflateLibrary, libdeflate_alloc_compressor);
  return real(compressionLevel);
}

// Unlike Adler-32, a CRC-32 starts from 0.
uint32_t libdeflate_crc32(uint32_t crc, const void* buffer, size_t len) {
  PICTROVE_FORWARD_REQUIRED(deflateLibrary, libdeflate_crc32);
  return real(crc, buffer, len);
}

// Writes raw deflate data without a zlib header or checksum. It returns 0 when the output doesn't
// fit, which a buffer of libdeflate_deflate_compress_bound bytes rules out.
size_t libdeflate_deflate_compress(libdeflate_compressor* compressor, const void* in, size_t inNbytes, void* out,
                                   size_t outNbytesAvail) {
  PICTROVE_FORWARD_REQUIRED(deflateLibrary, libdeflate_deflate_compress);
  return real(compressor, in, inNbytes, out, outNbytesAvail);
}

size_t libdeflate_deflate_compress_bound(libdeflate_compressor* compressor, size_t inNbytes) {
  PICTROVE_FORWARD_REQUIRED(deflateLibrary, libdeflate_deflate_compress_bound);
  return real(compressor, inNbytes);
}

void libdeflate_free_compressor(libdeflate_compressor* compressor) {
  PICTROVE_FORWARD_REQUIRED(deflateLibrary, libdeflate_free_compressor);
  real(compressor);
}

}  // extern "C"
