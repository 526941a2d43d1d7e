/*
 * Runs HotkeyCenter against a fake backend whose map of registered shortcuts, keyed by numeric id,
 * is what the tests compare. Each request passes the complete set of actions and commands, so what
 * is missing from it must disappear from the map. Presses go the other way, from an id to the
 * callbacks, and suspension empties the map while requests are still remembered.
 */
#include <gtest/gtest.h>

#include "App/Capture/HotkeyCenter.h"
#include "Core/Actions/ActionCatalog.h"
#include "Platform/Fake/FakeHotkeyBackend.h"

namespace pictrove {
namespace {

// The parse result is dereferenced unchecked, so pass only text that parses as a shortcut.
Hotkey parsedKey(const char* text) { return *Hotkey::parsing(text); }

TEST(HotkeyCenter, RegistersEachShortcutOnceUnderItsOwnId) {
  FakeHotkeyBackend backend;
  HotkeyCenter center(backend);
  std::map<HotkeyAction, Hotkey> actions{{HotkeyAction::captureArea, parsedKey("ctrl+shift+4")},
                                         {HotkeyAction::sendToAgent, parsedKey("ctrl+shift+a")}};
  std::map<ActionID, Hotkey> commands{{ActionID::commandPalette, parsedKey("cmd+shift+k")}};
  center.registerHotkeys(actions, commands);
  // Repeating the request must leave the same three entries.
  center.registerHotkeys(actions, commands);

  // A command's id is commandBase plus its row in the catalog, so the row is looked up and the
  // test survives a reordering. The loop has no end check: the catalog must contain
  // commandPalette.
  std::size_t paletteRow = 0;
  while (ActionCatalog::all()[paletteRow].id != ActionID::commandPalette) ++paletteRow;
  EXPECT_EQ(backend.registered, (std::map<std::uint32_t, Hotkey>{
                                    {1, parsedKey("ctrl+shift+4")},
                                    {14, parsedKey("ctrl+shift+a")},
                                    {HotkeyCenter::commandBase + std::uint32_t(paletteRow), parsedKey("cmd+shift+k")}}));

  // A shortcut removed from the request is released.
  center.registerHotkeys({{HotkeyAction::captureArea, parsedKey("ctrl+shift+4")}}, {});
  EXPECT_EQ(backend.registered.size(), 1u);
  center.releaseAll();
  EXPECT_TRUE(backend.registered.empty());
}

TEST(HotkeyCenter, KeepsWhyAShortcutCouldNotBeRegisteredUntilTheNextRegistration) {
  FakeHotkeyBackend backend;
  backend.takenByOthers.insert(parsedKey("ctrl+shift+4"));
  HotkeyCenter center(backend);
  // One taken key is asked for by an action and by a command, so both failure maps get an entry.
  center.registerHotkeys({{HotkeyAction::captureArea, parsedKey("ctrl+shift+4")}},
                         {{ActionID::commandPalette, parsedKey("ctrl+shift+4")}});
  EXPECT_EQ(center.failures().at(HotkeyAction::captureArea), "Another app already uses Ctrl+Shift+4.");
  EXPECT_EQ(center.commandFailures().at(ActionID::commandPalette), "Another app already uses Ctrl+Shift+4.");
  EXPECT_TRUE(backend.registered.empty());

  center.registerHotkeys({{HotkeyAction::captureArea, parsedKey("ctrl+shift+9")}}, {});
  EXPECT_TRUE(center.failures().empty());
  EXPECT_TRUE(center.commandFailures().empty());
}

TEST(HotkeyCenter, DispatchesEachPressToItsCallback) {
  FakeHotkeyBackend backend;
  HotkeyCenter center(backend);
  std::vector<std::string> calls;
  center.onFire = [&] { calls.push_back("fire"); };
  center.onAction = [&](HotkeyAction a) { calls.push_back(std::string(toString(a))); };
  center.onCommand = [&](const ActionID& id) { calls.push_back(id.rawValue); };
  center.install();
  // A second install must not double the callbacks: the list below has one "fire" per press.
  center.install();
  center.registerHotkeys({{HotkeyAction::captureWindow, parsedKey("ctrl+shift+5")}},
                         {{ActionID::commandPalette, parsedKey("cmd+shift+k")}});
  center.setTransient(parsedKey("cmd+k"), [&] { calls.push_back("transient"); });

  // Walks a copy in ascending id order, which fixes the expected order: the action, the command,
  // then the transient shortcut.
  for (const auto& [id, hotkey] : std::map(backend.registered)) backend.press(id);
  center.fire(4242);  // unknown: only the first callback
  EXPECT_EQ(calls, (std::vector<std::string>{"fire", "captureWindow", "fire", "commandPalette", "fire", "transient",
                                             "fire"}));
}

TEST(HotkeyCenter, WhileSuspendedNothingIsRegisteredAndResumingTakesTheLatestRequest) {
  FakeHotkeyBackend backend;
  HotkeyCenter center(backend);
  center.registerHotkeys({{HotkeyAction::captureArea, parsedKey("ctrl+shift+4")}}, {});
  center.setTransient(parsedKey("cmd+k"), [] {});
  center.suspend();
  EXPECT_TRUE(backend.registered.empty());
  // Asked for while suspended: it must only be stored, and on resuming it replaces captureArea,
  // while the transient shortcut set earlier comes back.
  center.registerHotkeys({{HotkeyAction::captureFullScreen, parsedKey("ctrl+shift+3")}}, {});
  EXPECT_TRUE(backend.registered.empty());

  center.resume();
  EXPECT_EQ(backend.registered,
            (std::map<std::uint32_t, Hotkey>{{3, parsedKey("ctrl+shift+3")}, {HotkeyCenter::transientID, parsedKey("cmd+k")}}));
  center.setTransient(std::nullopt, nullptr);
  EXPECT_EQ(backend.registered.count(HotkeyCenter::transientID), 0u);
}

}  // namespace
}  // namespace pictrove
