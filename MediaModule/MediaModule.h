#pragma once

// Loads the media module (MediaFunctions.h) on first use. The application's
// forwarders (Forwarders/) call through it; nothing else should need to.

#include <filesystem>
#include <string>
#include <variant>

#include "MediaModule/MediaFunctions.h"

namespace pictrove::MediaModule {

// The module's table, loading it on the first call from any thread; nullptr
// when it can't be loaded, with the reason in `mediaFailure()`.
const MediaFunctions* media();
// One sentence: why the module could not be loaded; empty once loaded.
std::string mediaFailure();

// The folder the modules and the text worker (TextWorkers.h) are in:
// <the program's folder>/Libraries.
std::filesystem::path defaultFolder();
// Takes them from `folder` from the next call on (tests).
void useModulesIn(std::filesystem::path folder);
// Where they are taken from now.
std::filesystem::path folder();

// Loads the module at `path` and checks that it hands over a table named
// `entryName` of `version`; the error is one sentence.
std::variant<const void*, std::string> load(const std::filesystem::path& path, const char* entryName, int version);

}  // namespace pictrove::MediaModule
