#pragma once
// The files that tell the desktop about the application: its launcher entry,
// which opens images and has one action per intent shortcut, the hidden
// entries of the image services, and the session bus's activation entry that
// starts it for a call to its name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove::DesktopFiles {

inline constexpr std::string_view launcherFileName = "dev.lumvik.pictrove.desktop";
inline constexpr std::string_view busServiceFileName = "dev.lumvik.Pictrove.service";

// Both name `program`, the bundle's application, by its full path; nothing
// when that path can't be written on an Exec line.
std::optional<std::string> launcher(std::string_view program);
// The launcher entry an installation puts in place: it also names the
// desktop services granted only to a program installed with an entry that
// names them (KWin's screenshot service). An entry Pictrove writes for
// itself never does: it would grant them to whatever wrote it.
std::optional<std::string> installedLauncher(std::string_view program);
std::optional<std::string> busService(std::string_view program);

// The MIME types of the images the application opens, and of the videos it
// compresses, each followed by ";".
std::string imageMimeTypes();
std::string videoMimeTypes();

// One hidden launcher entry per image service, so that file managers offer
// each under Open With; its file name and text. Empty when `program` can't
// be written on an Exec line.
struct NamedFile {
  std::string fileName;
  std::string text;
};
std::vector<NamedFile> serviceLaunchers(std::string_view program);

}  // namespace pictrove::DesktopFiles
