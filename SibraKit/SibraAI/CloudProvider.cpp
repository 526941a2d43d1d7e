/*
 * Keeps the fixed facts about each cloud provider in one constant table and answers the lookups
 * from it. Each accessor turns the enum value into a row index, while the reverse lookup compares
 * a text with the stored ids. The views handed out point at string literals, so they stay valid
 * for the whole run.
 */
#include "SibraKit/SibraAI/CloudProvider.h"

namespace sibra {

namespace {
struct Row {
  std::string_view id, title, company, defaultModel, host, privacyPolicy, keyPage;
};
constexpr std::array<Row, 3> rows{{
    {"openAI", "OpenAI", "OpenAI", "gpt-5-mini", "api.openai.com", "https://openai.com/policies/privacy-policy/",
     "https://platform.openai.com/api-keys"},
    {"anthropic", "Anthropic", "Anthropic", "claude-haiku-4-5", "api.anthropic.com",
     "https://www.anthropic.com/legal/privacy", "https://console.anthropic.com/settings/keys"},
    {"gemini", "Google Gemini", "Google", "gemini-2.5-flash", "generativelanguage.googleapis.com",
     "https://policies.google.com/privacy", "https://aistudio.google.com/app/apikey"},
}};
// The enum value is the index, so the rows must stand in the enum's order: gemini is 2 and reads
// the third row.
const Row& row(CloudProvider p) { return rows[static_cast<std::size_t>(p)]; }
}  // namespace

std::string_view id(CloudProvider p) { return row(p).id; }
std::string_view title(CloudProvider p) { return row(p).title; }
std::string_view company(CloudProvider p) { return row(p).company; }
std::string_view defaultModel(CloudProvider p) { return row(p).defaultModel; }
std::string_view host(CloudProvider p) { return row(p).host; }
std::string_view privacyPolicy(CloudProvider p) { return row(p).privacyPolicy; }
std::string_view keyPage(CloudProvider p) { return row(p).keyPage; }

// The match is exact, case included: "openAI" is found, "openai" gives nullopt.
std::optional<CloudProvider> cloudProvider(std::string_view text) {
  for (CloudProvider p : allCloudProviders)
    if (id(p) == text) return p;
  return std::nullopt;
}

}  // namespace sibra
