#pragma once
// Reads CleanShot X's preferences where a person brought them along
// (~/Library/Preferences, or a file they choose), makes the reviewable plan
// and applies the changes they ticked.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "App/Shell/AppPaths.h"
#include "Core/Import/CleanShotImport.h"
#include "Core/Import/ImportFileProblem.h"
#include "Core/Import/PropertyList.h"

namespace pictrove {

class AgentToast;
class AppState;
class DefaultsStore;

namespace CleanShotImporter {

// Larger is no preferences file; reading stops there.
inline constexpr std::int64_t sizeLimit = 16 << 20;

// Where an import goes: the settings, the store that notes it was done, and
// the folders its plan is weighed against.
struct Target {
  AppState& state;
  DefaultsStore& defaults;
  AppPaths paths;
  // Says how many settings came over.
  AgentToast& toast;
};

std::filesystem::path preferencesFolder(const std::filesystem::path& home);
// One of the editions' preferences files is in the preferences folder.
bool isInstalled(const std::filesystem::path& home);

// A file's settings: a link, a FIFO or anything but a plain file, a file
// over the limit, or one that is no property-list dictionary with keys, is
// refused and nothing of it is used.
std::variant<PropertyList::Dictionary, ImportFileProblem> read(const std::filesystem::path& file);

// The most recently changed edition's settings among the preferences
// folder's files (the first edition on equal dates); none when no file has any.
std::optional<PropertyList::Dictionary> values(const std::filesystem::path& home);

// The plan for `values` against the current settings. There are no system
// screenshot shortcuts here to be in the way.
CleanShotImport::Plan plan(const PropertyList::Dictionary& values, const Target& target);

// The ticked rows applied to the settings of this moment; marks the import
// done and says how many settings came over.
void apply(const CleanShotImport::Plan& plan, const std::set<std::string>& selected, const Target& target);

}  // namespace CleanShotImporter
}  // namespace pictrove
