/*
 * Checks how hotkey key codes and modifier bits become X11 key symbols and masks; two tests walk
 * the whole key table, so an entry that has no symbol, or whose symbol reads back to another code,
 * fails with its name.
 */
#include <gtest/gtest.h>

#include <xcb/xproto.h>

#include "Core/Hotkeys/HotkeyKey.h"
#include "Platform/X11/X11HotkeyBackend.h"

namespace pictrove {
namespace {

TEST(X11HotkeyMapping, EveryNamedKeyHasAKeySymbol) {
  for (const HotkeyKey& key : HotkeyKey::all()) EXPECT_NE(X11HotkeyBackend::keysymFor(key.code), 0u) << key.name;
  struct Case { const char* name; std::uint32_t keysym; };
  // The key the table calls "delete" is X11's BackSpace, 0xff08. X11's own Delete, 0xffff, is the
  // forward delete, which has key code 117 in the next test.
  const Case cases[] = {{"a", 'a'}, {"5", '5'}, {"`", '`'},          {"delete", 0xff08}, {"return", 0xff0d},
                        {"f1", 0xffbe}, {"f12", 0xffc9}, {"space", 0x20}, {"up", 0xff52}, {"print", 0xff61}};
  for (const auto& c : cases) EXPECT_EQ(X11HotkeyBackend::keysymFor(HotkeyKey::named(c.name)->code), c.keysym) << c.name;
  EXPECT_EQ(X11HotkeyBackend::keysymFor(999), 0u);
}

TEST(X11HotkeyMapping, KeySymbolsReadBackToTheirKeyCodes) {
  for (const HotkeyKey& key : HotkeyKey::all())
    EXPECT_EQ(X11HotkeyBackend::keyCodeForKeysym(X11HotkeyBackend::keysymFor(key.code)), key.code) << key.name;
  EXPECT_EQ(X11HotkeyBackend::keyCodeForKeysym(0xffff), 117u);  // forward delete
  EXPECT_EQ(X11HotkeyBackend::keyCodeForKeysym('$'), std::nullopt);
  EXPECT_EQ(X11HotkeyBackend::keyCodeForKeysym(0), std::nullopt);
}

TEST(X11HotkeyMapping, ModifierBits) {
  EXPECT_EQ(X11HotkeyBackend::modifierMaskFor(0), 0);
  EXPECT_EQ(X11HotkeyBackend::modifierMaskFor(1 | 2 | 4 | 8),
            XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4);
}

}  // namespace
}  // namespace pictrove
