/*
 * Puts a whole desktop session together from fakes a test can reach as public members. The
 * accessors hand out references to those members, so they are valid only as long as this object
 * lives, while the `make` methods give the caller a new object or null. `abilities` is built anew
 * from the current fields on each call, so a change a test makes shows in the next answer, and a
 * table fetched earlier keeps the old values.
 */
#pragma once
#include <map>

#include "Platform/DesktopBackend.h"
#include "Platform/Fake/FakeClipboardReader.h"
#include "Platform/Fake/FakeDropReader.h"
#include "Platform/Fake/FakeClipboardWriter.h"
#include "Platform/Fake/FakeDesktopNotifications.h"
#include "Platform/Fake/FakeHotkeyBackend.h"
#include "Platform/Fake/FakeScreenBackend.h"
#include "Platform/FrameSource.h"
#include "Platform/Keyboard.h"
#include "Platform/OwnWindows.h"
#include "Platform/PointerInput.h"

namespace pictrove {

// A session of fakes: what a test sets in `withholds` is what it doesn't
// allow, with the sentence given; windows are placed unless told otherwise.
// `become` gives it a real desktop's table.
class FakeDesktop final : public DesktopBackend {
 public:
  class Windows final : public OwnWindows {
   public:
    bool places = true;
    bool keeps = false;  // what keepsWindowsInPlace answers
    int activations = 0;
    int onAllDesktops = 0;
    // The comma counts the call and then yields true, so activating a window succeeds every time.
    bool activate(QWindow&, std::uint32_t) override { return ++activations, true; }
    void showOnAllDesktops(QWindow&) override { ++onAllDesktops; }
    bool placesWindows() const override { return places; }
    bool keepsWindowsInPlace() const override { return keeps; }
  };

  DesktopKind sessionKind = DesktopKind::x11;
  DesktopNames names;
  FakeScreenBackend screenBackend;
  FakeHotkeyBackend hotkeyBackend;
  FakeClipboardWriter clipboardWriter;
  FakeClipboardReader desktopClipboard;
  FakeDropReader drops;
  Windows windows;
  std::map<DesktopAbility, std::string> withholds;
  ShortcutWay way = ShortcutWay::taken;
  // Not owned: `keyBindings` hands out this pointer as it is, so the test keeps the object alive
  // while it is in use.
  DesktopKeyBindings* bindings = nullptr;
  bool fromStills = true;
  // Null: the session has no notification server.
  DesktopNotifications* notificationServer = nullptr;

  DesktopKind kind() const override { return sessionKind; }
  ScreenBackend& screen() override { return screenBackend; }
  HotkeyBackend& hotkeys() override { return hotkeyBackend; }
  ClipboardWriter& clipboard() override { return clipboardWriter; }
  ClipboardReader& clipboardReader() override { return desktopClipboard; }
  DropReader& dropReader() override { return drops; }
  OwnWindows& ownWindows() override { return windows; }
  std::unique_ptr<FrameSource> makeFrameSource(DefaultsStore&) override {
    // A source that stands for having no frames, with the sentence to give as the reason; a test
    // that needs frames has to supply its own source.
    return std::make_unique<UnavailableFrameSource>("No frames in this test.");
  }
  // Null here, unlike the keyboard and pointer, which get objects that stand for having none;
  // callers have to check for it.
  std::unique_ptr<InputSource> makeInputSource() override { return nullptr; }
  std::unique_ptr<Keyboard> makeKeyboard() override { return std::make_unique<NoKeyboard>(); }
  std::unique_ptr<PointerInput> makePointerInput() override { return std::make_unique<NoPointerInput>(); }
  DesktopKeyBindings* keyBindings() override { return bindings; }
  DesktopNotifications* notifications() override { return notificationServer; }
  bool recordsFromStills() const override { return fromStills; }
  DesktopAbilities abilities() const override {
    DesktopNotifications* server = notificationServer;
    return {.session = sessionKind,
            .names = names,
            .withholds = withholds,
            .shortcuts = way,
            .cards = {.placesWindows = windows.places,
                      .notificationsWithActions = server != nullptr && server->showsPicturesAndActions(),
                      .keepsWindowsInPlace = windows.keeps}};
  }
  // What a real desktop's table says, with cards as it shows them.
  void become(const DesktopAbilities& table) {
    // `notificationsWithActions` isn't taken from the table, since `abilities` works it out from
    // `notificationServer`. A table that has it true still reads back false here until a test sets
    // a server that shows actions.
    sessionKind = table.session;
    names = table.names;
    withholds = table.withholds;
    way = table.shortcuts;
    windows.places = table.cards.placesWindows;
    windows.keeps = table.cards.keepsWindowsInPlace;
  }
};

}  // namespace pictrove
