/*
 * Creates, reads, prints and hashes 16-byte identifiers kept in the order their digits are
 * written. Random and parsed values both end up in the same byte array, and printing reverses
 * parsing except that letters come out in upper case. Reading from JSON goes through the text
 * parser and is just as strict.
 */
#include "Core/Base/Uuid.h"

#include <cstring>
#include <random>

namespace pictrove {

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

Uuid Uuid::random() {
  // One device per thread, so concurrent calls share no state here.
  thread_local std::random_device device;
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = device();
    std::memcpy(&bytes[i], &word, 4);
  }
  // The upper half of byte 6 becomes version 4 and the top two bits of byte 8 the variant 10: 0xAB
  // turns into 0x4B, and 0xFF into 0xBF. The other 122 bits stay random.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  // The fixed length also keeps text[i + 1] below in range, since the last pair starts at 34.
  // Version and variant bits are not checked.
  if (text.size() != 36) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  std::size_t byte = 0;
  for (std::size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int high = hexValue(text[i]);
    int low = hexValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
    i += 2;
  }
  return Uuid(bytes);
}

std::string Uuid::string() const {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(digits[bytes_[i] >> 4]);
    out.push_back(digits[bytes_[i] & 0x0F]);
  }
  return out;
}

std::optional<Uuid> Uuid::fromJson(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return parse(v.get_ref<const std::string&>());
}

}  // namespace pictrove

std::size_t std::hash<pictrove::Uuid>::operator()(const pictrove::Uuid& id) const noexcept {
  std::uint64_t a = 0, b = 0;
  std::memcpy(&a, id.bytes().data(), 8);
  std::memcpy(&b, id.bytes().data() + 8, 8);
  // Multiplying one half first keeps two equal halves from cancelling to zero in the exclusive or.
  return std::hash<std::uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ULL));
}
