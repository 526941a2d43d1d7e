#pragma once
// Unpacks a verified tar.xz bundle archive into an empty private folder.
// Entries name paths inside the bundle ("Info.json", "./Helpers/pictrove");
// an absolute name, a ".." step, a link that leads out of the folder, a
// device, pipe or socket, or a set-id file refuses the whole archive.
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "SibraKit/SibraUpdates/UpdateProblem.h"

namespace pictrove::BundleUnpacker {

// `cancelled`, set from another thread, stops it between entries and between
// the blocks of one: an archive may hold a gigabyte, and quitting waits.
std::optional<UpdateProblem> unpack(const std::filesystem::path& archive, const std::filesystem::path& folder,
                                    const std::atomic<bool>& cancelled);

// The entry's name inside the bundle with "./" steps removed, or nothing
// when it is absolute or steps up. An empty result is the bundle itself.
std::optional<std::string> insideName(const std::string& name);
// Whether a link at `name` (an inside name) pointing at `target` stays inside.
bool linkStaysInside(const std::string& name, const std::string& target);

}  // namespace pictrove::BundleUnpacker
