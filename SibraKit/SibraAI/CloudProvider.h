#pragma once
// The three cloud providers reached over HTTPS with the person's own key. The
// identifiers are stored in the defaults and must not change.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace sibra {

enum class CloudProvider { openAI, anthropic, gemini };

inline constexpr std::array<CloudProvider, 3> allCloudProviders{CloudProvider::openAI, CloudProvider::anthropic,
                                                                CloudProvider::gemini};

std::string_view id(CloudProvider provider);
std::optional<CloudProvider> cloudProvider(std::string_view id);
std::string_view title(CloudProvider provider);
std::string_view company(CloudProvider provider);
std::string_view defaultModel(CloudProvider provider);
// The bare host name of the provider's API, without scheme or path.
std::string_view host(CloudProvider provider);
std::string_view privacyPolicy(CloudProvider provider);
std::string_view keyPage(CloudProvider provider);

}  // namespace sibra
