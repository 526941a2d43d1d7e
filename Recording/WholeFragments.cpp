/*
 * Walks the top-level boxes of an MP4 by their headers alone and shortens the file to the end of
 * the last one that counts. A moof doesn't count until an mdat closes it, so a fragment is kept or
 * dropped as one.
 */
#include "Recording/WholeFragments.h"

#include <cstdint>
#include <fstream>

namespace pictrove::WholeFragments {

namespace {

std::uint64_t bigEndian(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

std::error_code keep(const std::filesystem::path& file) {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(file, error);
  if (error) return error;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::make_error_code(std::errc::io_error);

  // `at` is the start of the next box, `whole` the length worth keeping. With a moov ending at
  // 1000, a moof at 1200 and an mdat running past the end, `whole` stays 1000.
  std::uint64_t at = 0, whole = 0;
  bool fragmentOpen = false;  // a moof waiting for its mdat
  while (at + 8 <= size) {
    unsigned char header[16];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(header), 8)) break;
    std::uint64_t length = bigEndian(header, 4);
    std::uint64_t headerLength = 8;
    // A length of 1 means that the real one follows the type as 64 bits, making the header 16
    // bytes.
    if (length == 1) {
      if (at + 16 > size || !in.read(reinterpret_cast<char*>(header + 8), 8)) break;
      length = bigEndian(header + 8, 8);
      headerLength = 16;
    } else if (length == 0) {
      length = size - at;  // runs to the end of the file
    }
    // Subtracting from `size` keeps a huge 64-bit length from overflowing, as `at + length` could.
    if (length < headerLength || length > size - at) break;
    std::string type(reinterpret_cast<const char*>(header + 4), 4);
    at += length;
    if (type == "moof") {
      fragmentOpen = true;
    } else if (type == "mdat") {
      fragmentOpen = false;
      whole = at;
    } else if (!fragmentOpen) {
      whole = at;
    }
  }
  in.close();
  if (whole >= size) return {};
  std::filesystem::resize_file(file, whole, error);
  return error;
}

}  // namespace pictrove::WholeFragments
