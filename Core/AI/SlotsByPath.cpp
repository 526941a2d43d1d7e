/*
 * Maps paths to slot numbers by linear probing, and slots to entries through borrowed pointers.
 * Searches compare the paths in the entries themselves, so an entry must be erased here before its
 * owner destroys it. At most half the cells are filled, which leaves a free one to end each
 * search.
 */
#include "Core/AI/SlotsByPath.h"

#include <functional>

namespace pictrove {

std::size_t SlotsByPath::cellOf(std::string_view path) const {
  return std::hash<std::string_view>{}(path) & (cells_.size() - 1);
}

SlotsByPath::Slot SlotsByPath::find(std::string_view path) const {
  const std::size_t mask = cells_.size() - 1;
  for (std::size_t at = cellOf(path); cells_[at] != 0; at = (at + 1) & mask)
    if (nodes_[cells_[at] - 1]->first == path) return cells_[at] - 1;
  return none;
}

void SlotsByPath::rehash(std::size_t cells) {
  cells_.assign(cells, 0);
  const std::size_t mask = cells - 1;
  for (Slot slot = 0; slot < nodes_.size(); ++slot) {
    if (nodes_[slot] == nullptr) continue;
    std::size_t at = cellOf(nodes_[slot]->first);
    while (cells_[at] != 0) at = (at + 1) & mask;
    cells_[at] = slot + 1;
  }
}

void SlotsByPath::insert(Slot slot, const Node& node) {
  if (nodes_.size() <= slot) nodes_.resize(slot + 1, nullptr);
  nodes_[slot] = &node;
  ++count_;
  // The ninth entry makes 18 > 16 and doubles the table to 32 cells; rehash places the new node
  // too, as nodes_ already holds it.
  if (count_ * 2 > cells_.size()) {
    rehash(cells_.size() * 2);
    return;
  }
  const std::size_t mask = cells_.size() - 1;
  std::size_t at = cellOf(node.first);
  while (cells_[at] != 0) at = (at + 1) & mask;
  cells_[at] = slot + 1;
}

void SlotsByPath::erase(std::string_view path) {
  const std::size_t mask = cells_.size() - 1;
  std::size_t at = cellOf(path);
  while (cells_[at] != 0 && nodes_[cells_[at] - 1]->first != path) at = (at + 1) & mask;
  if (cells_[at] == 0) return;
  nodes_[cells_[at] - 1] = nullptr;
  cells_[at] = 0;
  --count_;
  // Later cells of the same run move back into the gap when their own place
  // lies at or before it, so no search stops early.
  for (std::size_t next = (at + 1) & mask; cells_[next] != 0; next = (next + 1) & mask) {
    const std::size_t home = cellOf(nodes_[cells_[next] - 1]->first);
    // With 16 cells, a gap at 15 and an entry at 0: home 15 gives 1 >= 1 and it moves, home 0
    // gives 0 >= 1 and it stays.
    if (((next - home) & mask) >= ((next - at) & mask)) {
      cells_[at] = cells_[next];
      cells_[next] = 0;
      at = next;
    }
  }
}

void SlotsByPath::clear() {
  nodes_.clear();
  cells_.assign(16, 0);
  count_ = 0;
}

void SlotsByPath::renumber(const std::vector<Slot>& renumbered, std::size_t slotCount) {
  std::vector<const Node*> nodes(slotCount, nullptr);
  for (Slot slot = 0; slot < nodes_.size(); ++slot)
    if (nodes_[slot] != nullptr) nodes[renumbered[slot]] = nodes_[slot];
  nodes_ = std::move(nodes);
  // The cells still hold the old slot numbers, so they are filled again at the same size.
  rehash(cells_.size());
}

}  // namespace pictrove
