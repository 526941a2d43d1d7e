#pragma once
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Json.h"

namespace pictrove {

// A 128-bit identifier, written as 36 upper-case hexadecimal characters with
// hyphens ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F") and read in either case.
class Uuid {
 public:
  Uuid() = default;  // all zero
  explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

  static Uuid random();  // version 4
  static std::optional<Uuid> parse(std::string_view text);

  std::string string() const;
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  Json toJson() const { return string(); }
  static std::optional<Uuid> fromJson(const Json& v);

  friend auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace pictrove

template <>
struct std::hash<pictrove::Uuid> {
  std::size_t operator()(const pictrove::Uuid& id) const noexcept;
};
