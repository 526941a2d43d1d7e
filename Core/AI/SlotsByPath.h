#pragma once
// The search index's entries by their slot in the word index, and the slots
// by path: a table of slot numbers, whose paths are read from the entries'
// own keys, so no path is held twice.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/AI/IndexedCapture.h"

namespace pictrove {

class SlotsByPath {
 public:
  using Slot = std::uint32_t;
  // An entry of the index's map, which keeps it in place while it is there.
  using Node = std::pair<const std::string, IndexedCapture>;
  static constexpr Slot none = UINT32_MAX;

  Slot find(std::string_view path) const;
  const IndexedCapture& entry(Slot slot) const { return nodes_[slot]->second; }
  void insert(Slot slot, const Node& node);
  void erase(std::string_view path);
  void clear();
  // Slots numbered afresh: `renumbered` gives each old slot's new one.
  void renumber(const std::vector<Slot>& renumbered, std::size_t slotCount);

 private:
  std::size_t cellOf(std::string_view path) const;
  void rehash(std::size_t cells);

  std::vector<const Node*> nodes_;
  // Open addressing: each cell holds a slot + 1, 0 when free.
  std::vector<Slot> cells_ = std::vector<Slot>(16, 0);
  std::size_t count_ = 0;
};

}  // namespace pictrove
