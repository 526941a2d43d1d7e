#pragma once
// Fixed rules that find e-mail addresses, credentials and card numbers in
// plain text. Positions count user-perceived characters, and the patterns
// match whole characters: "e" with a combining accent is not an ASCII letter.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Core/AI/SensitiveMatch.h"

namespace pictrove::SensitiveTextDetector {

struct SecretPrefix {
  std::string_view prefix;
  std::size_t minimumRest;  // characters after the prefix
};

// Each prefix is the one its issuer publishes for that kind of credential.
inline constexpr std::array<SecretPrefix, 23> secretPrefixes{{
    {"sk-", 16},          // OpenAI-style secret API key
    {"sk_live_", 16},     // Stripe live secret key
    {"sk_test_", 16},     // Stripe test secret key
    {"rk_live_", 16},     // Stripe live restricted key
    {"ghp_", 20},         // GitHub personal access token (classic)
    {"gho_", 20},         // GitHub OAuth access token
    {"ghu_", 20},         // GitHub user-to-server token
    {"ghs_", 20},         // GitHub server-to-server token
    {"ghr_", 20},         // GitHub refresh token
    {"github_pat_", 20},  // GitHub fine-grained personal access token
    {"glpat-", 16},       // GitLab personal access token
    {"xoxb-", 10},        // Slack bot token
    {"xoxp-", 10},        // Slack user token
    {"xoxa-", 10},        // Slack workspace-app access token
    {"xoxr-", 10},        // Slack workspace-app refresh token
    {"xoxs-", 10},        // Slack legacy session token
    {"xapp-", 10},        // Slack app-level token
    {"AIza", 30},         // Google API key
    {"hf_", 20},          // Hugging Face access token
    {"npm_", 20},         // npm access token
    {"fc-", 16},          // Firecrawl API key
    {"pypi-", 20},        // PyPI API token
    {"dop_v1_", 20},      // DigitalOcean personal access token
}};

// AWS unique-identifier prefixes: long-term and temporary access keys, user
// group, IAM user, role, managed policy.
inline constexpr std::array<std::string_view, 6> awsPrefixes{"AKIA", "ASIA", "AGPA", "AIDA", "AROA", "ANPA"};

// Every sensitive stretch, sorted by position, none overlapping another: the
// addresses, secrets and card numbers below, and what SensitiveShapes finds
// (labelled values, prefixed keys read with errors, private key blocks);
// findings that overlap are joined into one.
std::vector<SensitiveMatch> matches(std::string_view text);
// `text` with each match replaced by one copy of `replacement`.
std::string redacted(std::string_view text, std::string_view replacement);
bool containsSensitive(std::string_view text);
// `text` with each of `found` (sorted, none overlapping) replaced by one copy
// of `replacement`.
std::string replaced(std::string_view text, const std::vector<SensitiveMatch>& found, std::string_view replacement);

std::vector<CharacterRange> emails(std::string_view text);
std::vector<CharacterRange> secrets(std::string_view text);
std::vector<CharacterRange> cardNumbers(std::string_view text);

bool isSecret(std::string_view token);
bool isAWSAccessKey(std::string_view token);
bool isHighEntropyToken(std::string_view token);
double entropy(std::string_view text);
bool luhnValid(std::string_view text);

}  // namespace pictrove::SensitiveTextDetector
