#pragma once
// The `pictrove-mcp` program: refuses to run outside its bundle, then serves
// MCP on standard input and output until the input ends.
#include <filesystem>
#include <optional>
#include <string>

namespace pictrove::PictroveMCP {

// The bundle two folders above the resolved executable, when its Info.json
// names our bundle identifier.
std::optional<std::filesystem::path> enclosingApp(const std::filesystem::path& executable);

// The bundle's "CFBundleShortVersionString", or "1.0" when it has none.
std::string bundleVersion(const std::filesystem::path& bundle);

// The whole program; gives the exit status.
int main(int argc, char** argv);

}  // namespace pictrove::PictroveMCP
