#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Core/SendToAgent/RepositoryInfo.h"

namespace pictrove::GitRepositoryReader {

// Absent when nothing exists at the path, true for a folder, false otherwise.
using IsDirectory = std::function<std::optional<bool>(const std::string& path)>;
// The file's UTF-8 text, or absent when it cannot be read.
using ReadFile = std::function<std::optional<std::string>(const std::string& path)>;

// The nearest git working folder at or above `folder`, going no higher than
// `stopAt` (which is itself examined). Reads files only: it never runs git,
// whose configuration inside a foreign repository could run commands.
std::optional<RepositoryInfo> repository(std::string_view folder, std::string_view stopAt,
                                         const IsDirectory& isDirectory, const ReadFile& readFile);

// Whether git takes the text as a reference's name (git check-ref-format
// with --allow-onelevel): no control characters, spaces, "~^:?*[\", "..",
// "@{", empty components, components starting with "." or ending ".lock".
bool isReferenceName(std::string_view name);

// The branch a HEAD file names, or the commit of a detached HEAD. A branch
// git would refuse, or one that starts with "-", gives neither.
std::pair<std::optional<std::string>, std::optional<std::string>> parseHead(std::string_view text);

}  // namespace pictrove::GitRepositoryReader
