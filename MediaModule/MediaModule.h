#pragma once

// Loads the media module (MediaFunctions.h) on first use. The application's
// forwarders (Forwarders/) call through it; nothing else should need to.

#include <filesystem>
#include <string>
#include <variant>

#include "MediaModule/MediaFunctions.h"

namespace pictrove::MediaModule {

// The table, loading the module on the first call from any thread; nullptr
// when it can't be loaded, with the reason in `loadFailure()`.
const Functions* functions();
// The table only if something has loaded it already: for calls that have
// nothing to do while the module is out of memory (releasing idle engines).
const Functions* loadedFunctions();
// One sentence: why the module could not be loaded; empty once loaded.
std::string loadFailure();

// <the program's folder>/Libraries/pictrove-media.so
std::filesystem::path defaultPath();
// Loads from `path` from the next `functions()` on (tests).
void useModuleAt(std::filesystem::path path);

// Loads the module at `path` and checks its table; the error is one sentence.
std::variant<const Functions*, std::string> load(const std::filesystem::path& path);

}  // namespace pictrove::MediaModule
