/*
 * Checks how the session's environment variables choose between X11 and Wayland and the Qt
 * platform that goes with each. Each case feeds a made-up environment to DesktopChoice::from, so
 * the real session plays no part. PICTROVE_BACKEND overrides the session, and a value it doesn't
 * know is reported as a problem.
 */
#include <gtest/gtest.h>

#include <map>

#include "Platform/DesktopChoice.h"

namespace pictrove {
namespace {

// Empty variables read as unset, which is why the case with an empty WAYLAND_DISPLAY ends on X11
// despite its session type. The returned function holds its own copy of the map, so it can outlive
// the argument.
Environment with(std::map<std::string, std::string> variables) {
  return [variables](const char* name) -> std::optional<std::string> {
    auto it = variables.find(name);
    if (it == variables.end() || it->second.empty()) return std::nullopt;
    return it->second;
  };
}

TEST(DesktopChoice, FollowsTheSessionAndTheOverride) {
  struct Case {
    std::map<std::string, std::string> environment;
    DesktopKind kind;
    const char* qtPlatform;
  } cases[] = {
      {{{"DISPLAY", ":0"}}, DesktopKind::x11, "xcb"},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}}, DesktopKind::wayland, "wayland"},
      // A compositor answering without a session type: still Wayland.
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, DesktopKind::wayland, "wayland"},
      // An X11 session with a nested compositor's socket in its environment.
      {{{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, DesktopKind::x11, "xcb"},
      {{{"WAYLAND_DISPLAY", ""}, {"XDG_SESSION_TYPE", "wayland"}}, DesktopKind::x11, "xcb"},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"PICTROVE_BACKEND", "x11"}}, DesktopKind::x11, "xcb"},
      {{{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}, {"PICTROVE_BACKEND", "wayland"}}, DesktopKind::wayland,
       "wayland"},
      {{}, DesktopKind::x11, "xcb"},
  };
  for (const Case& c : cases) {
    DesktopChoice choice = DesktopChoice::from(with(c.environment));
    EXPECT_EQ(choice.kind, c.kind) << ::testing::PrintToString(c.environment);
    EXPECT_STREQ(choice.qtPlatform(), c.qtPlatform);
    EXPECT_EQ(choice.problem, std::nullopt);
  }
}

TEST(DesktopChoice, AnUnknownOverrideIsRefusedWithItsValue) {
  // Values are matched exactly: neither other capitals nor a trailing space is forgiven, even
  // where the session alone would settle the choice.
  for (const char* value : {"X11", "gnome", "wayland "}) {
    DesktopChoice choice = DesktopChoice::from(with({{"PICTROVE_BACKEND", value}, {"WAYLAND_DISPLAY", "wayland-0"}}));
    ASSERT_TRUE(choice.problem.has_value()) << value;
    EXPECT_EQ(*choice.problem, "PICTROVE_BACKEND takes x11 or wayland, not \"" + std::string(value) + "\".");
  }
}

}  // namespace
}  // namespace pictrove
