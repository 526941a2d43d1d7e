// The app id newer portals read from the systemd unit a program was started
// in, with the unit names desktops and systemd-run really make.
#include <gtest/gtest.h>

#include "Platform/Wayland/Portals/HostAppId.h"

namespace pictrove {
namespace {

// A unit counts only with the "app-" prefix, so gnome-terminal-server.service gives nothing. A
// launcher such as "gnome-" or "flatpak-" is dropped in front, and a number, "@" instance or
// "autostart" behind. Since a bare dash separates these parts, systemd writes a dash inside an id
// as \x2d, which must be turned back: "Evolution\x2dalarm" becomes "Evolution-alarm".
TEST(HostAppId, AUnitsNameGivesTheAppIdThePortalsRead) {
  struct Case {
    const char* unit;
    const char* id;
  } cases[] = {
      {"app-gnome-pictrove-4242.scope", "pictrove"},
      {"app-gnome-org.gnome.Evolution\\x2dalarm\\x2dnotify-2437.scope", "org.gnome.Evolution-alarm-notify"},
      {"app-org.kde.konsole-8d1b1f.scope", "org.kde.konsole"},
      {"app-flatpak-org.example.Viewer-123.scope", "org.example.Viewer"},
      {"app-pictrove@0f3a9c.service", "pictrove"},
      {"app-gnome-pictrove-autostart.service", "pictrove"},
      {"app-pictrove.service", "pictrove"},
      // Units that aren't an application's give none.
      {"vte-spawn-8f0c.scope", ""},
      {"session-2.scope", ""},
      {"gnome-terminal-server.service", ""},
      {"app-.scope", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HostAppId::ofUnit(c.unit), c.id) << c.unit;
}

TEST(HostAppId, TheUserUnitIsTheFirstBelowTheServiceManagerThatIsntASlice) {
  struct Case {
    const char* name;
    const char* cgroup;
    const char* unit;
  } cases[] = {
      {"started from GNOME's launcher",
       "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-pictrove-4242.scope\n",
       "app-gnome-pictrove-4242.scope"},
      {"with the older hierarchies' lines first",
       "12:pids:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/x.scope\n"
       "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-pictrove@1.service\n",
       "app-pictrove@1.service"},
      {"in a terminal's scope", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/vte-spawn-1.scope\n",
       "vte-spawn-1.scope"},
      {"in the login session, outside the service manager", "0::/user.slice/user-1000.slice/session-2.scope\n", ""},
      {"in a container", "0::/\n", ""},
      {"no unified line", "1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/a-1.scope\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HostAppId::userUnit(c.cgroup), c.unit) << c.name;
}

}  // namespace
}  // namespace pictrove
