#pragma once
// String raw values of enumerations, declared once per type as a table:
//
//   template <> struct EnumTraits<CaptureKind> {
//     static constexpr std::array cases{EnumCase{CaptureKind::screenshot, "screenshot"}, ...};
//   };
//
// gives toString, fromString (exact, case-sensitive) and allCases<E>() in
// table order, and with them the JSON coding of Core/Json.h.
#include <array>
#include <cstddef>
#include <string_view>

namespace pictrove {

template <class E>
struct EnumCase {
  E value;
  std::string_view raw;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <class E>
EnumCase(E, const char*) -> EnumCase<E>;

template <class E>
struct EnumTraits;

template <class E>
concept TabledEnum = requires { EnumTraits<E>::cases; };

template <TabledEnum E>
constexpr std::string_view toString(E e) {
  for (const auto& c : EnumTraits<E>::cases)
    if (c.value == e) return c.raw;
  return {};
}

template <TabledEnum E>
constexpr bool fromString(std::string_view raw, E& out) {
  for (const auto& c : EnumTraits<E>::cases)
    if (c.raw == raw) {
      out = c.value;
      return true;
    }
  return false;
}

template <TabledEnum E>
constexpr auto allCases() {
  constexpr auto& table = EnumTraits<E>::cases;
  std::array<E, table.size()> out{};
  for (std::size_t i = 0; i < table.size(); ++i) out[i] = table[i].value;
  return out;
}

}  // namespace pictrove
