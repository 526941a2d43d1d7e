/*
 * Holds the query and selection of one palette opening and ranks its rows afresh whenever they are
 * needed. Changes are reported through two callbacks, and a row runs through the one handed in.
 */
#include "App/Palette/PaletteState.h"

#include "Core/Actions/ActionSearch.h"

namespace pictrove {

PaletteState::PaletteState(std::string subject, std::vector<PaletteItem> items, std::vector<std::string> recents,
                           Shortcut shortcut, Run run, std::function<void()> beep)
    : subject_(std::move(subject)),
      items_(std::move(items)),
      recents_(std::move(recents)),
      shortcut_(std::move(shortcut)),
      run_(std::move(run)),
      beep_(std::move(beep)) {}

void PaletteState::setQuery(std::string query) {
  bool changed = query != query_;
  query_ = std::move(query);
  // Comes before the selection is reset, so listeners have the new rows when selectionChanged
  // names row 0.
  if (changed && queryChanged) queryChanged();
  setSelection(0);
}

void PaletteState::setSelection(int selection) {
  if (selection == selection_) return;
  selection_ = selection;
  if (selectionChanged) selectionChanged();
}

std::vector<PaletteItem> PaletteState::ranked() const { return ActionSearch::rank(items_, query_, recents_); }

void PaletteState::move(int step) {
  int n = static_cast<int>(ranked().size());
  if (n == 0) return;
  // The added n lifts C++'s negative remainder: among 5 rows, -1 from row 0 gives -1 + 5 = 4.
  setSelection(((selection_ + step) % n + n) % n);
}

void PaletteState::runSelected() {
  std::vector<PaletteItem> rows = ranked();
  if (selection_ < 0 || selection_ >= static_cast<int>(rows.size())) {
    if (beep_) beep_();
    return;
  }
  if (run_) run_(rows[static_cast<std::size_t>(selection_)]);
}

}  // namespace pictrove
