// XInput2 raw events on a private Xvfb, sent with xdotool; labelled x11.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <QCoreApplication>

#include "Core/Hotkeys/HotkeyKey.h"
#include "Platform/X11/X11InputSource.h"
#include "tests/Platform/X11EventLoop.h"
#include "tests/Platform/PrivateXServer.h"
#include "tests/Support/PrivateEnvironment.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using namespace std::chrono_literals;

using x11test::ensureApplication;
using x11test::processEventsUntil;

// One X server, the input source listening on it and what the source has reported so far. The
// callbacks hold this, so a Session must stay at the address where it was made. The source is
// declared after the server and therefore goes before it.
struct Session {
  TemporaryFolder folder;
  x11test::PrivateXServer server{"640x480x24"};
  std::unique_ptr<X11InputSource> source;
  std::vector<InputClick> clicks;
  std::vector<InputKey> keys;

  Session() {
    ensureApplication();
    // A constructor can't use ASSERT, so a failure only leaves source null; each test checks the
    // server and the source before it sends anything.
    if (!server.ok()) return;
    x11test::DisplayScope scope(server.display());
    source = X11InputSource::connect();
    if (source)
      source->start([this](const InputClick& c) { clicks.push_back(c); },
                    [this](const InputKey& k) { keys.push_back(k); });
  }

  void xdotool(const std::vector<std::string>& words) {
    std::vector<std::string> environment = privateEnvironment(folder.path());
    // The inherited DISPLAY has to go before the private one is added: with two entries of one
    // name, which of them counts would be up to the reader.
    std::erase_if(environment, [](const std::string& e) { return e.starts_with("DISPLAY="); });
    environment.push_back("DISPLAY=" + server.display());
    ProgramOptions options;
    options.environment = environment;
    ProgramRun run = runProgram("/usr/bin/xdotool", words, options);
    // A failed ASSERT leaves only this helper. The test goes on and then fails at its own wait.
    ASSERT_EQ(run.status, 0) << run.err;
  }
};

TEST(X11InputSource, ReportsClicksWherePointerIsWithSideAndCount) {
  Session s;
  ASSERT_TRUE(s.server.ok());
  ASSERT_NE(s.source, nullptr);
  s.xdotool({"mousemove", "120", "80", "click", "1"});
  ASSERT_TRUE(processEventsUntil([&] { return s.clicks.size() == 1; }));
  EXPECT_EQ(s.clicks[0].point, Point(120, 80));
  EXPECT_FALSE(s.clicks[0].secondary);
  EXPECT_EQ(s.clicks[0].clickCount, 1);

  s.xdotool({"mousemove", "300", "200", "click", "3"});
  ASSERT_TRUE(processEventsUntil([&] { return s.clicks.size() == 2; }));
  EXPECT_EQ(s.clicks[1].point, Point(300, 200));
  EXPECT_TRUE(s.clicks[1].secondary);

  // Two quick presses in one place make a double click; the middle button
  // is no click at all.
  s.xdotool({"click", "--repeat", "2", "--delay", "50", "1"});
  s.xdotool({"click", "2"});
  ASSERT_TRUE(processEventsUntil([&] { return s.clicks.size() == 4; }));
  // The wait above ends as soon as the fourth click is in. This gives a wrongly reported middle
  // button up to 200 ms to turn up as a fifth.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  ASSERT_EQ(s.clicks.size(), 4u);
  // The right click before it was at the same point, but must not raise the count of a left click.
  EXPECT_EQ(s.clicks[2].clickCount, 1);
  EXPECT_EQ(s.clicks[3].clickCount, 2);
}

TEST(X11InputSource, ReportsKeysWithModifiersAndTypedText) {
  Session s;
  ASSERT_TRUE(s.server.ok());
  ASSERT_NE(s.source, nullptr);
  struct Case {
    const char* keys;
    const char* name;  // the key table's name of the key
    HotkeyModifiers modifiers;
    // The key without its modifiers, against what the modifiers make of it: shift+a has "a" here
    // and "A" as typed, ctrl+shift+4 has "4" and "$". Keys that write nothing have neither.
    std::optional<std::string> characters;
    std::optional<std::string> typed;
  };
  const Case cases[] = {
      {"a", "a", HotkeyModifiers::none(), "a", "a"},
      {"shift+a", "a", HotkeyModifiers::shift(), "a", "A"},
      {"ctrl+shift+4", "4", HotkeyModifiers::control() | HotkeyModifiers::shift(), "4", "$"},
      {"alt+Return", "return", HotkeyModifiers::option(), std::nullopt, std::nullopt},
      {"super+F5", "f5", HotkeyModifiers::command(), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Keys left from the case before would end the wait below at once.
    s.keys.clear();
    s.xdotool({"key", c.keys});
    // Modifier keys come as presses of their own, outside the key table.
    ASSERT_TRUE(processEventsUntil([&] {
      return std::any_of(s.keys.begin(), s.keys.end(), [](const InputKey& k) { return k.keyCode != InputKey::noKeyCode; });
    }));
    auto key = std::find_if(s.keys.begin(), s.keys.end(), [](const InputKey& k) { return k.keyCode != InputKey::noKeyCode; });
    const HotkeyKey* expected = HotkeyKey::named(c.name);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(key->keyCode, expected->code);
    EXPECT_EQ(key->modifiers, c.modifiers);
    EXPECT_EQ(key->characters, c.characters);
    EXPECT_EQ(key->typed, c.typed);
    // No window has the keyboard on a bare server.
    EXPECT_EQ(key->focusPid, 0);
  }
}

TEST(X11InputSource, HeldKeyShowsOnceAndStopEndsReports) {
  Session s;
  ASSERT_TRUE(s.server.ok());
  ASSERT_NE(s.source, nullptr);
  // A press while the key is still down is what auto-repeat sends.
  s.xdotool({"keydown", "b", "keydown", "b", "keydown", "b", "keyup", "b"});
  ASSERT_TRUE(processEventsUntil([&] { return !s.keys.empty(); }));
  // The first report ends the wait, so repeats get up to 300 ms more to show themselves before the
  // count is taken.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
  EXPECT_EQ(s.keys.size(), 1u);

  s.source->stop();
  s.keys.clear();
  s.clicks.clear();
  s.xdotool({"key", "c", "click", "1"});
  // Nothing can be waited for when nothing should come, so the loop just runs for a while with the
  // new key and click already sent.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
  EXPECT_TRUE(s.keys.empty());
  EXPECT_TRUE(s.clicks.empty());
}

}  // namespace
}  // namespace pictrove
