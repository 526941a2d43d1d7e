#pragma once
// Part of the FrameSource (Platform/FrameSource.h) of Wayland desktops.
// The ScreenCast portal's restore tokens, one per output, kept in the
// settings so that the desktop asks only the first time an output is
// shared. A token is used up when it is used: the portal hands out the next
// one with each share.
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/DefaultsStore.h"

namespace pictrove::ScreenCastTokens {

// An object: the output's name ("Meta-0") to its token.
inline constexpr std::string_view key = "screenCastRestoreToken";

// The output's token, when it has one the portal can take: a UUID, as the
// portal hands out; anything else (3 MB of text, a NUL) is none.
std::optional<std::string> forOutput(const DefaultsStore& settings, const std::string& output);
// Keeps `token` for `output` in place of the one it had; none forgets it.
void keep(DefaultsStore& settings, const std::string& output, const std::optional<std::string>& token);

}  // namespace pictrove::ScreenCastTokens
