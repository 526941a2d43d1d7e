#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "Core/SendToAgent/ProjectHint.h"

namespace pictrove::WindowTitleParser {

// The title styles of the editors and terminals whose titles name a project.
enum class Family { vsCode, projectFirst, xcode, terminal };

// Application identifier (exact, case-sensitive) to title style: the macOS
// bundle identifiers, with the X11 window classes and desktop-file ids of the
// same applications on Linux beside them.
const std::unordered_map<std::string, Family>& families();

// Lower-case editor names a title may carry as one of its parts.
const std::unordered_set<std::string>& editorNames();

// Lower-case process names a terminal title shows in place of a folder.
const std::unordered_set<std::string>& shells();

// The project a front window's title shows, for the known editors and terminals.
std::optional<ProjectHint> hint(const std::optional<std::string>& bundleIdentifier,
                                const std::optional<std::string>& windowTitle);

// One title part cleaned into a project folder's name: unsaved markers
// dropped; nothing for paths, "." and "..", editor names and placeholders
// such as "Untitled".
std::optional<std::string> folderName(std::string_view text);

}  // namespace pictrove::WindowTitleParser
