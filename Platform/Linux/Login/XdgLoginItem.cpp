/*
 * Turns opening at login on and off by writing or removing one autostart entry; the file is the
 * only state, read afresh on each question.
 */
#include "Platform/Linux/Login/XdgLoginItem.h"

#include <fstream>
#include <sstream>

#include "Core/Base/AtomicFile.h"
#include "Core/Base/DesktopEntry.h"
#include "Core/Base/PrivateDirectory.h"

namespace pictrove {

std::optional<std::string> XdgLoginItem::entry(const std::filesystem::path& application) {
  auto exec = DesktopEntry::execProgram(application.string());
  if (!exec) return std::nullopt;
  return DesktopEntry::applicationLines(*exec) + "X-GNOME-Autostart-enabled=true\n";
}

bool XdgLoginItem::isEnabled() const {
  // An entry that can't be opened counts as off, just like a missing one.
  std::ifstream in(file());
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line == "Hidden=true" || line == "Hidden = true") return false;
  }
  return true;
}

std::optional<std::string> XdgLoginItem::setEnabled(bool enabled) {
  std::error_code error;
  if (!enabled) {
    // Removing a file that isn't there is no error, so turning off twice succeeds.
    std::filesystem::remove(file(), error);
    if (error) return "Pictrove couldn't remove its autostart entry (" + error.message() + ").";
    return std::nullopt;
  }
  // Made before the disk is touched, so a refused path leaves no new folder behind.
  auto text = entry(application_);
  if (!text) return std::string("Pictrove's folder name has a control character, so it can't open at login.");
  error = PrivateDirectory::makeMissing(folder_);
  if (error) return "Pictrove couldn't make the autostart folder (" + error.message() + ").";
  // Replaces the whole entry, so a Hidden=true line in the old one goes too.
  if (std::error_code failed = AtomicFile::write(file(), *text))
    return "Pictrove couldn't write its autostart entry (" + failed.message() + ").";
  return std::nullopt;
}

}  // namespace pictrove
