#pragma once
// A TypeScript starting point that replays a recording's browser steps in the
// visual test tool: one route whose interactions click by role and name and
// press keys, with comments where a step cannot be replayed.
//
// Names from other programs (applications, windows, elements, keys) reach the
// module only as comment text, where line terminators and control characters
// become spaces, or as escaped string literals, so no name can become code.
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Date.h"
#include "Core/Repro/ReproDocument.h"
#include "Core/Repro/ReproStep.h"

namespace pictrove::ReproPlaywright {

bool isBrowser(const std::optional<std::string>& bundleID);

// "button", "link", "tab", "menuitem", "combobox", or nullopt.
std::optional<std::string> role(const ReproStep& step);

// "Shift+Meta+s", "F5", "Enter"; nullopt without a key name.
std::optional<std::string> key(const ReproStep& step);

// "repro-crash-on-save.ts".
std::string fileName(const ReproDocument& document);

// The module's text, ending with a line feed.
std::string skeleton(const ReproDocument& document, Date created);

// A double-quoted script string.
std::string string(std::string_view text);

}  // namespace pictrove::ReproPlaywright
