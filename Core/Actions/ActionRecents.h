#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Base/DefaultsStore.h"

namespace pictrove {

// The identities of the palette rows run last, newest first, at most eight.
struct ActionRecents {
  static constexpr std::size_t limit = 8;
  static constexpr std::string_view defaultsKey = "palette.recent.v1";

  std::vector<std::string> keys;

  ActionRecents() = default;
  // Keeps the first eight, duplicates included.
  explicit ActionRecents(std::vector<std::string> newestFirst);

  // Moves `key` to the front, dropping its other copies and the oldest beyond eight.
  void used(const std::string& key);

  // An absent value, or one that is not an array of strings, reads as empty.
  static ActionRecents load(const DefaultsStore& store);
  void save(DefaultsStore& store) const;

  friend bool operator==(const ActionRecents&, const ActionRecents&) = default;
};

}  // namespace pictrove
