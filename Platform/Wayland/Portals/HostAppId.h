#pragma once
// Part of the ScreenBackend (Platform/ScreenBackend.h) of Wayland desktops.
// The app id the desktop's portals give a program that runs outside a
// sandbox. Older portals give every such program "", newer ones read one
// from the name of the systemd unit the program was started in
// ("app-gnome-pictrove-4242.scope" is "pictrove"), and newer still keep it
// only when a desktop file of that name exists: which one applies is the
// portal's to know, so both are tried.
#include <string>
#include <vector>

namespace pictrove::HostAppId {

// The app id a unit's name gives: its ApplicationID part, unescaped; empty
// for a unit that isn't an application's.
std::string ofUnit(const std::string& unit);

// The user unit a process runs in, from its /proc/<pid>/cgroup: the first
// unit below the user's service manager that isn't a slice.
std::string userUnit(const std::string& cgroup);

// The ids the portals may know this process by: "" first, then the one its
// unit gives, where that differs.
std::vector<std::string> candidates();

}  // namespace pictrove::HostAppId
