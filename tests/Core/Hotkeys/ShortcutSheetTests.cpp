/*
 * Checks when a sheet of shortcuts appears and what it lists. The trigger counts the modifier sets
 * of the shortcuts in use and ranks them; the tracker takes such sets and, fed with modifier
 * changes and key presses, says when to show or hide. The sheet itself turns action and catalogue
 * shortcuts into titled sections of rows and marks those that match the modifiers held. Times are
 * passed in as plain numbers, so nothing here waits on a clock.
 */
#include <gtest/gtest.h>

#include "Core/Actions/ActionCatalog.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Core/Hotkeys/HotkeyKey.h"
#include "Core/Hotkeys/ModifierHoldTracker.h"
#include "Core/Hotkeys/ShortcutSheet.h"
#include "Core/Hotkeys/ShortcutSheetTrigger.h"

namespace pictrove {
namespace {

using M = HotkeyModifiers;
using Sets = std::vector<HotkeyModifiers>;
using Output = ModifierHoldTracker::Output;
const M controlShift = M::control() | M::shift();

// The name must be in the key table: an unknown one gives a null pointer, which is dereferenced
// here.
Hotkey key(std::string_view name, M modifiers) { return Hotkey{HotkeyKey::named(name)->code, modifiers}; }

// Keeps one hotkey per action, so a modifier set shared by several actions counts several times.
std::vector<Hotkey> values(const std::map<HotkeyAction, Hotkey>& shortcuts) {
  std::vector<Hotkey> out;
  for (const auto& [action, hotkey] : shortcuts) out.push_back(hotkey);
  return out;
}

TEST(ShortcutSheetTrigger, MostUsedCombinationsFirst) {
  const M controlOption = M::control() | M::option(), optionCommand = M::option() | M::command();
  const M shiftCommand = M::shift() | M::command();
  struct Case {
    const char* what;
    std::vector<Hotkey> shortcuts;
    Sets expected;
  };
  // A set needs two or more modifiers to count, and Ctrl+Shift is the answer when none does. The
  // defaults hold eight Shift+Super and six Ctrl+Shift shortcuts, which gives their order. Ties
  // don't go by raw value: with one use each, the set 15 still comes before Ctrl+Shift, which is
  // 5.
  const Case cases[] = {
      {"none", {}, {controlShift}},
      {"single modifiers only", {key("a", M::command()), key("f5", M::none()), key("b", M::shift())}, {controlShift}},
      {"defaults", values(hotkeyActionDefaults()), {shiftCommand, controlShift}},
      {"system replacements", values(hotkeyActionSystemReplacements()), {shiftCommand, controlShift}},
      {"ties by sort key",
       {key("a", optionCommand), key("b", controlShift), key("c", controlOption), key("d", optionCommand),
        key("e", controlShift), key("f", controlOption)},
       {controlOption, controlShift, optionCommand}},
      {"count before sort key",
       {key("a", optionCommand), key("b", optionCommand), key("c", controlShift)}, {optionCommand, controlShift}},
      {"four modifiers", {key("a", M{15}), key("b", controlShift)}, {M{15}, controlShift}},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortcutSheetTrigger::modifierSets(c.shortcuts), c.expected) << c.what;
}

TEST(ModifierHoldTracker, ShowsAfterAHoldAndBlocksUntilEverythingIsReleased) {
  const M controlShiftCommand = controlShift | M::command();
  enum class Step { update, key };
  // A key step uses neither modifiers nor time, so those rows carry an empty set and 0.
  struct Event {
    Step step;
    M modifiers;
    double now;
    Output output;
    ModifierHoldTracker::Phase::Kind phase;
  };
  using K = ModifierHoldTracker::Phase::Kind;
  struct Case {
    const char* what;
    std::vector<Event> events;
  };
  // A hold begun at 10.0 shows nothing at 10.5 and the sheet at 10.8. While holding, the set must
  // match a trigger exactly, but once showing, an added modifier is tolerated. Losing one of the
  // shown modifiers hides the sheet and blocks until none is held, so a half-released combination
  // can't start a new hold. Switching to another trigger restarts the time: a hold begun at 0.5
  // isn't due at 1.2 but is at 1.3.
  const Case cases[] = {
      {"hold, show, add, release one, release all",
       {{Step::update, controlShift, 10.0, Output::none(), K::holding},
        {Step::update, controlShift, 10.5, Output::none(), K::holding},
        {Step::update, controlShift, 10.8, Output::show(controlShift), K::showing},
        {Step::update, controlShiftCommand, 11.0, Output::none(), K::showing},
        {Step::update, M::control(), 11.2, Output::hide(), K::blocked},
        {Step::update, controlShift, 11.4, Output::none(), K::blocked},
        {Step::update, controlShift, 13.0, Output::none(), K::blocked},
        {Step::update, M::none(), 13.1, Output::none(), K::idle},
        {Step::update, controlShift, 13.2, Output::none(), K::holding}}},
      {"a key press while holding is a shortcut",
       {{Step::update, controlShift, 10.0, Output::none(), K::holding},
        {Step::key, M::none(), 0, Output::none(), K::blocked},
        {Step::update, controlShift, 11.0, Output::none(), K::blocked},
        {Step::update, M::none(), 11.1, Output::none(), K::idle}}},
      {"a key press while showing hides",
       {{Step::update, controlShift, 0, Output::none(), K::holding},
        {Step::update, controlShift, 1, Output::show(controlShift), K::showing},
        {Step::key, M::none(), 0, Output::hide(), K::blocked},
        {Step::key, M::none(), 0, Output::none(), K::blocked}}},
      {"not triggers",
       {{Step::update, M::command(), 0, Output::none(), K::idle},
        {Step::update, controlShiftCommand, 5, Output::none(), K::idle},
        {Step::key, M::none(), 0, Output::none(), K::idle}}},
      {"moving between sets restarts the hold",
       {{Step::update, controlShift, 0, Output::none(), K::holding},
        {Step::update, M::option() | M::command(), 0.5, Output::none(), K::holding},
        {Step::update, M::option() | M::command(), 1.2, Output::none(), K::holding},
        {Step::update, M::option() | M::command(), 1.3, Output::show(M::option() | M::command()), K::showing}}},
      {"leaving for a non-trigger",
       {{Step::update, controlShift, 0, Output::none(), K::holding},
        {Step::update, controlShiftCommand, 0.5, Output::none(), K::idle},
        {Step::update, controlShift, 1.0, Output::none(), K::holding}}},
      {"releasing everything while showing",
       {{Step::update, controlShift, 0, Output::none(), K::holding},
        {Step::update, controlShift, 0.8, Output::show(controlShift), K::showing},
        {Step::update, M::none(), 0.9, Output::hide(), K::idle}}},
  };
  for (const auto& c : cases) {
    // The phase carries over between events, so each case gets its own tracker. Ctrl+Shift+Super
    // is not a trigger here, though it contains one.
    ModifierHoldTracker tracker({controlShift, M::option() | M::command()}, ModifierHoldTracker::defaultHoldDuration);
    int index = 0;
    for (const auto& e : c.events) {
      // The call moves the phase on, so it has to come before the phase is read.
      Output out = e.step == Step::key ? tracker.keyPressed() : tracker.update(e.modifiers, e.now);
      EXPECT_EQ(out, e.output) << c.what << ", event " << index;
      EXPECT_EQ(tracker.phase.kind, e.phase) << c.what << ", event " << index;
      EXPECT_EQ(tracker.isShowing(), e.phase == K::showing);
      ++index;
    }
  }
}

std::vector<std::string> sectionTitles(const ShortcutSheet& sheet) {
  std::vector<std::string> titles;
  for (const auto& section : sheet.sections) titles.push_back(section.title);
  return titles;
}

TEST(ShortcutSheet, SectionsRowsAndHighlights) {
  using Titles = std::vector<std::string>;
  // Without shortcuts the Capture and Actions sections are left out instead of standing empty.
  auto bare = ShortcutSheet::make({}, {}, controlShift, false);
  EXPECT_EQ(sectionTitles(bare), (Titles{"Quick Access and editor", "Editor"}));
  // The key that works in each place: Quick Access grabs it with Super, the editor reads Ctrl.
  EXPECT_EQ(bare.sections[0].rows, (std::vector<ShortcutSheet::Row>{{"Command palette over Quick Access", "Super+K", false},
                                                                    {"Command palette in the editor", "Ctrl+K", false}}));
  // Where the desktop's notification stands for a card, no card is there to rest the pointer on.
  auto noCards = ShortcutSheet::make({}, {}, controlShift, false, false);
  EXPECT_EQ(sectionTitles(noCards), (Titles{"Command palette", "Editor"}));
  EXPECT_EQ(noCards.sections[0].rows, (std::vector<ShortcutSheet::Row>{{"Command palette in the editor", "Ctrl+K", false}}));
  ASSERT_EQ(bare.sections[1].rows.size(), 14u);
  EXPECT_EQ(bare.sections[1].rows.front(), (ShortcutSheet::Row{"Save to the capture folder", "Ctrl+S", false}));
  // One row can stand for several keys, so counting rows doesn't count shortcuts.
  EXPECT_EQ(bare.sections[1].rows.back().keys, "V A R T H B N C");

  auto shortcuts = hotkeyActionDefaults();
  // Three edits prepare the expectations below: an extra modifier that keeps the window row from
  // matching Ctrl+Shift, a key without a name, and an action with no shortcut, which leaves 13 of
  // 14 rows.
  shortcuts[HotkeyAction::captureWindow] = key("5", controlShift | M::command());
  shortcuts[HotkeyAction::sendToAgent] = Hotkey{106, controlShift};
  shortcuts.erase(HotkeyAction::pickColor);
  // Two catalogue rows with shortcuts, handed over in an order of our own.
  const AppAction* first = nullptr;
  const AppAction* second = nullptr;
  // The conditional picks the pointer to fill, so the first match goes to first and the next to
  // second. Both are used after the loop, so the rows have to outlive it.
  for (const auto& row : ActionCatalog::all()) {
    if (!row.takesHotkey()) continue;
    (first ? second : first) = &row;
    if (second) break;
  }
  ASSERT_TRUE(first && second);
  // The sheet follows the catalogue, so first is expected ahead of second whatever the order in
  // this map. The unknown id must not produce a row.
  std::map<ActionID, Hotkey> actionHotkeys{{second->id, key("j", controlShift)},
                                           {first->id, key("k", M::option() | M::command())},
                                           {ActionID{"notInTheCatalogue"}, key("l", controlShift)}};

  // With Ctrl+Shift held, rows whose modifiers equal it exactly are highlighted; with nothing
  // held, the same rows must come out plain.
  for (std::optional<M> held : {std::optional<M>(controlShift), std::optional<M>()}) {
    auto sheet = ShortcutSheet::make(shortcuts, actionHotkeys, held, true);
    EXPECT_EQ(sectionTitles(sheet),
              (Titles{"Capture", "Actions", "Quick Access and editor", "Editor", "Capture Element"}));
    const auto& capture = sheet.sections[0].rows;
    ASSERT_EQ(capture.size(), 13u);
    EXPECT_EQ(capture[0], (ShortcutSheet::Row{"Capture Area", "Ctrl+Shift+4", held.has_value()}));
    EXPECT_EQ(capture[1], (ShortcutSheet::Row{"Capture Window", "Ctrl+Shift+Super+5", false}));
    EXPECT_EQ(capture.back(), (ShortcutSheet::Row{"Capture and Send to Agent", "Ctrl+Shift+Key 106", held.has_value()}));
    EXPECT_EQ(sheet.sections[1].rows, (std::vector<ShortcutSheet::Row>{{first->title, "Alt+Super+K", false},
                                                                       {second->title, "Ctrl+Shift+J", held.has_value()}}));
    EXPECT_EQ(sheet.sections[4].rows.size(), 4u);
    EXPECT_EQ(sheet.sections[4].rows[1], (ShortcutSheet::Row{"The panel around it", "Alt", false}));
  }
  // The id is the title and the keys run together without a separator.
  EXPECT_EQ((ShortcutSheet::Row{"Undo", "⌘Z", false}).id(), "Undo⌘Z");
}

}  // namespace
}  // namespace pictrove
