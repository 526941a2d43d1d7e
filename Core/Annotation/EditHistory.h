#pragma once
#include <algorithm>
#include <optional>
#include <vector>

namespace pictrove {

// A bounded undo and redo history of whole states. The two stacks together
// never hold more than `limit` states.
template <class State>
struct EditHistory {
  int limit = 1;
  std::vector<State> undoStack;  // oldest first; the last is the next undo
  std::vector<State> redoStack;  // oldest first; the last is the next redo

  explicit EditHistory(int limit) : limit(std::max(limit, 1)) {}

  bool canUndo() const { return !undoStack.empty(); }
  bool canRedo() const { return !redoStack.empty(); }

  // The state before a change; the oldest fall off and redo is forgotten.
  void record(State state) {
    undoStack.push_back(std::move(state));
    if (undoStack.size() > static_cast<std::size_t>(limit))
      undoStack.erase(undoStack.begin(), undoStack.end() - limit);
    redoStack.clear();
  }

  std::optional<State> undo(State current) { return step(undoStack, redoStack, std::move(current)); }
  std::optional<State> redo(State current) { return step(redoStack, undoStack, std::move(current)); }

  friend bool operator==(const EditHistory&, const EditHistory&) = default;

 private:
  static std::optional<State> step(std::vector<State>& from, std::vector<State>& to, State current) {
    if (from.empty()) return std::nullopt;
    State previous = std::move(from.back());
    from.pop_back();
    to.push_back(std::move(current));
    return previous;
  }
};

}  // namespace pictrove
