#pragma once
// A place in the desktop's settings that an application may send the person
// to. `other` carries a path of its own and opens nothing.
#include <compare>
#include <string>

namespace pictrove {

struct SettingsDestination {
  enum class Kind {
    screenRecording,
    accessibility,
    microphone,
    camera,
    photos,
    location,
    contacts,
    calendars,
    speechRecognition,
    fullDiskAccess,
    filesAndFolders,
    inputMonitoring,
    automation,
    notifications,
    loginItems,
    keyboardShortcuts,
    appleIntelligence,
    appSettings,
    other,
  };

  Kind kind;
  // Only for `other`: the path shown, unchanged.
  std::string path;

  SettingsDestination(Kind k) : kind(k) {}  // NOLINT: a place converts from its kind
  static SettingsDestination other(std::string path) {
    SettingsDestination d(Kind::other);
    d.path = std::move(path);
    return d;
  }

  // The same place; two `other`s only with the same path.
  bool operator==(const SettingsDestination& o) const { return kind == o.kind && (kind != Kind::other || path == o.path); }
};

}  // namespace pictrove
