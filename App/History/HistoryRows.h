#pragma once
// The entries a History window lists, as references into one history value
// that they keep alive: a long history is listed without copying it.
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "Core/History/CaptureHistory.h"

namespace pictrove {

class HistoryRows {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = HistoryEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = const HistoryEntry*;
    using reference = const HistoryEntry&;

    const_iterator() = default;
    explicit const_iterator(std::vector<const HistoryEntry*>::const_iterator at) : at_(at) {}
    reference operator*() const { return **at_; }
    pointer operator->() const { return *at_; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(at_++); }
    friend bool operator==(const const_iterator&, const const_iterator&) = default;

   private:
    std::vector<const HistoryEntry*>::const_iterator at_;
  };

  HistoryRows() = default;
  // `rows` point into `history`.
  HistoryRows(std::shared_ptr<const CaptureHistory> history, std::vector<const HistoryEntry*> rows)
      : history_(std::move(history)), rows_(std::move(rows)) {}

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const HistoryEntry& operator[](std::size_t row) const { return *rows_[row]; }
  const HistoryEntry& front() const { return *rows_.front(); }
  const_iterator begin() const { return const_iterator(rows_.begin()); }
  const_iterator end() const { return const_iterator(rows_.end()); }

  // The same entries with the same values, in the same order.
  friend bool operator==(const HistoryRows& a, const HistoryRows& b) {
    if (a.rows_.size() != b.rows_.size()) return false;
    for (std::size_t row = 0; row < a.rows_.size(); ++row)
      if (a.rows_[row] != b.rows_[row] && !(*a.rows_[row] == *b.rows_[row])) return false;
    return true;
  }

 private:
  std::shared_ptr<const CaptureHistory> history_;
  std::vector<const HistoryEntry*> rows_;
};

}  // namespace pictrove
