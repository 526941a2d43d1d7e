/*
 * Builds the text of the desktop entries and of the bus activation file as strings, without
 * touching the disk. The launcher text comes from the intent shortcuts and the image MIME types,
 * and the installed variant adds one line to it. The service entries reuse the same MIME lists. A
 * program path that can't be written on an Exec line gives an empty result, so callers test for
 * that before writing.
 */
#include "Intents/DesktopFiles.h"

#include "Core/Base/DesktopEntry.h"
#include "Core/Base/UniformTypes.h"
#include "Core/Capture/ImageService.h"
#include "Core/Capture/OpenImageRules.h"
#include "Intents/AppIntent.h"

namespace pictrove::DesktopFiles {

std::optional<std::string> launcher(std::string_view program) {
  auto exec = DesktopEntry::execProgram(program);
  if (!exec) return std::nullopt;
  std::string actions;
  // Each identifier here must equal the name in a `[Desktop Action ...]` group below, which is why
  // both loops take it from `method`.
  for (const AppIntent* intent : AppIntents::shortcuts()) actions += std::string(intent->method) + ";";
  std::string text = DesktopEntry::applicationLines(*exec + " %F") +
                     "Categories=Graphics;\n"
                     "MimeType=" + imageMimeTypes() + "\n"
                     "Actions=" + actions + "\n";
  for (const AppIntent* intent : AppIntents::shortcuts()) {
    text += "\n[Desktop Action " + std::string(intent->method) + "]\n";
    text += "Name=" + std::string(intent->shortcut->shortTitle) + "\n";
    text += "Icon=" + std::string(intent->shortcut->icon) + "\n";
    // Actions carry no `%F`, since they run an intent instead of opening files.
    text += "Exec=" + *exec + " --intent " + std::string(intent->method) + "\n";
  }
  return text;
}

std::optional<std::string> installedLauncher(std::string_view program) {
  std::optional<std::string> text = launcher(program);
  if (!text) return std::nullopt;
  // In the entry's own group, before the first action's.
  const std::string restricted = "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n";
  // The match starts at the blank line before the first action group, so the inserted line follows
  // the Actions line and the blank line stays. Placed any later, the key would belong to an
  // action's group.
  const std::size_t actions = text->find("\n[Desktop Action ");
  text->insert(actions == std::string::npos ? text->size() : actions, restricted);
  return text;
}

std::string imageMimeTypes() {
  std::string types;
  for (std::string_view type : OpenImageRules::documentTypes) {
    std::vector<std::string_view> mimes = UniformTypes::mimeTypes(type);
    // Only a type's first MIME type is listed, and a type without one is skipped.
    if (!mimes.empty()) types += std::string(mimes.front()) + ";";
  }
  return types;
}

std::string videoMimeTypes() {
  std::string types;
  for (std::string_view type : UniformTypes::concreteTypes("public.movie"))
    types += std::string(UniformTypes::mimeTypes(type).front()) + ";";
  return types;
}

std::vector<NamedFile> serviceLaunchers(std::string_view program) {
  auto exec = DesktopEntry::execProgram(program);
  if (!exec) return {};
  std::vector<NamedFile> files;
  for (ImageService service : allCases<ImageService>()) {
    std::string id(toString(service));
    // The text must hold the line `Name=Pictrove`, 14 characters with its newline, because
    // `replace` throws when `find` has no match.
    std::string lines = DesktopEntry::applicationLines(*exec + " --service=" + id + " %F");
    // The entry's own name is the service's title, not the application's.
    lines.replace(lines.find("Name=Pictrove\n"), 14, "Name=" + std::string(menuTitle(service)) + "\n");
    // Compress shrinks videos as well as images.
    std::string types = imageMimeTypes() + (service == ImageService::compress ? videoMimeTypes() : "");
    files.push_back({"dev.lumvik.pictrove." + id + ".desktop", lines + "NoDisplay=true\nMimeType=" + types + "\n"});
  }
  return files;
}

std::optional<std::string> busService(std::string_view program) {
  // The bus reads Exec with the shell's quoting: single quotes hold
  // everything but a single quote, which closes, escapes and reopens.
  std::string quoted = "'";
  for (char c : program) {
    // Unsigned, so that UTF-8 bytes from 0x80 up aren't negative and taken for control characters.
    // A real control character, such as a newline that would end the Exec line, refuses the path.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return std::nullopt;
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  quoted += "'";
  // The file's own string escapes come first when the bus reads it.
  std::string exec;
  // Doubles each backslash, which the bus halves again before it applies the shell quoting. For
  // the path `/a'b`, `quoted` is `'/a'\''b'` and `exec` is `'/a'\\''b'`.
  for (char c : quoted) {
    if (c == '\\') exec += '\\';
    exec += c;
  }
  return "[D-BUS Service]\n"
         "Name=dev.lumvik.Pictrove\n"
         "Exec=" + exec + "\n";
}

}  // namespace pictrove::DesktopFiles
