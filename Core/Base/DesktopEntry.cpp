/*
 * Builds the text of a desktop entry, quoting the program in two passes and setting it among fixed
 * lines. `applicationLines` puts `exec` in as it stands, so it must already be quoted.
 */
#include "Core/Base/DesktopEntry.h"

namespace pictrove::DesktopEntry {

std::optional<std::string> execArgument(std::string_view argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return std::nullopt;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // The string escapes of the file come first when it is read.
  std::string out;
  // Runs over the finished quoted text, so it doubles the first pass's own backslashes too: `$`
  // became `\$` and is now `\\$`, and one backslash ends as four.
  for (char c : quoted) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::optional<std::string> execProgram(std::string_view program) {
  auto exec = execArgument(program);
  if (exec && program.find('%') != std::string_view::npos) *exec = "/usr/bin/env " + *exec;
  return exec;
}

std::string applicationLines(std::string_view exec) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Pictrove\n"
         "Comment=Screenshots and screen recordings\n"
         "Exec=" + std::string(exec) + "\n"
         "Icon=dev.lumvik.pictrove\n"
         "Terminal=false\n";
}

}  // namespace pictrove::DesktopEntry
