/*
 * Checks how the display backend is chosen from environment variables, which a lookup function
 * supplies so that the real environment plays no part. A PICTROVE_BACKEND of x11 or wayland
 * decides alone, and an unknown value such as mir is passed over. Otherwise WAYLAND_DISPLAY must
 * be set and XDG_SESSION_TYPE must not be x11.
 */
#include <gtest/gtest.h>

#include <map>

#include "Core/Base/WaylandSession.h"

namespace pictrove {
namespace {

TEST(WaylandSession, FollowsTheForcedBackendThenTheSession) {
  struct Case {
    std::map<std::string, std::string> variables;
    bool wayland;
  };
  const Case cases[] = {
      {{}, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}}, true},
      // A nested compositor in an X11 session.
      {{{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_SESSION_TYPE", "x11"}}, false},
      {{{"XDG_SESSION_TYPE", "wayland"}}, false},
      {{{"PICTROVE_BACKEND", "x11"}, {"WAYLAND_DISPLAY", "wayland-0"}}, false},
      {{{"PICTROVE_BACKEND", "wayland"}}, true},
      {{{"PICTROVE_BACKEND", "mir"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true},
  };
  for (const Case& c : cases) {
    Environment environment = [&](const char* name) -> std::optional<std::string> {
      auto it = c.variables.find(name);
      if (it == c.variables.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(WaylandSession::in(environment), c.wayland) << c.variables.size();
  }
}

}  // namespace
}  // namespace pictrove
