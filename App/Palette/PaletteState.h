#pragma once
// One opening of the palette: the typed query, the selected row and what the
// controller handed over. The rows on show are always ranked afresh from the
// query, so the view, the arrow keys and Return agree on what a selection
// names.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Actions/PaletteItem.h"

namespace pictrove {

class PaletteState {
 public:
  using Shortcut = std::function<std::optional<std::string>(const PaletteItem&)>;
  using Run = std::function<void(const PaletteItem&)>;

  PaletteState(std::string subject, std::vector<PaletteItem> items, std::vector<std::string> recents,
               Shortcut shortcut, Run run, std::function<void()> beep);

  const std::string& query() const { return query_; }
  // Every new query puts the selection back on the first row.
  void setQuery(std::string query);
  int selection() const { return selection_; }
  void setSelection(int selection);

  const std::string& subject() const { return subject_; }
  const std::vector<PaletteItem>& items() const { return items_; }
  const std::vector<std::string>& recents() const { return recents_; }
  std::optional<std::string> shortcut(const PaletteItem& item) const { return shortcut_ ? shortcut_(item) : std::nullopt; }

  std::vector<PaletteItem> ranked() const;
  // Moves by `step`, wrapping at both ends; nothing without rows.
  void move(int step);
  // Runs the selected row; beeps when the selection names none.
  void runSelected();

  // Told after the query or the selection really changed.
  std::function<void()> queryChanged;
  std::function<void()> selectionChanged;

 private:
  std::string query_;
  int selection_ = 0;
  std::string subject_;
  std::vector<PaletteItem> items_;
  std::vector<std::string> recents_;
  Shortcut shortcut_;
  Run run_;
  std::function<void()> beep_;
};

}  // namespace pictrove
