/*
 * Pins the texts that connect an agent to the bundled helpers: setup snippets, the Cursor link,
 * and the shell lines for the command line tool. Each format has its own quoting, so the paths
 * used here contain quotes, backslashes, dollar signs and non-ASCII letters. The two decoders at
 * the top undo the link's encoding, and the last test compares the same functions' output with the
 * README.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Core/Agents/AgentInstall.h"
#include "Core/Base/Json.h"

namespace pictrove {
namespace {

// Each character adds six bits, and a byte is taken whenever eight are waiting. For "TW", 19 and
// 22 make 1238 in twelve bits; shifting right by the four left over gives 77, the letter M. Used
// bits stay in the buffer until they shift out of the top, which is harmless for an unsigned value
// because the mask keeps one byte.
std::string decodeBase64(std::string_view text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    buffer = (buffer << 6) | static_cast<unsigned>(alphabet.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

// Expects two hex digits after each percent sign: %2B becomes 0x2B, a plus. A literal plus stays a
// plus and is not read as a space.
std::string percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      // The loop's own increment skips the third character.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

const std::filesystem::path bundle = "/opt/Pictrove";
const std::filesystem::path mcp = "/opt/Pictrove/Helpers/pictrove-mcp";

TEST(AgentInstall, HelpersAndTargets) {
  auto helpers = AgentInstall::helpers(bundle);
  EXPECT_EQ(helpers.cli, "/opt/Pictrove/Helpers/pictrove");
  EXPECT_EQ(helpers.mcp, mcp);
  AgentInstallTarget target{};
  EXPECT_FALSE(fromString("vscode", target));
  EXPECT_TRUE(fromString("claudeCode", target));
  EXPECT_EQ(title(target), "Claude Code");
}

// In the shell, an apostrophe has to close the quoted text, appear escaped, and open it again. The
// TOML string needs a backslash before each backslash and double quote instead.
TEST(AgentInstall, SnippetsQuoteThePathForTheirLanguage) {
  EXPECT_EQ(AgentInstall::snippet(AgentInstallTarget::claudeCode, mcp),
            "claude mcp add --scope user pictrove -- '/opt/Pictrove/Helpers/pictrove-mcp'");
  EXPECT_EQ(AgentInstall::snippet(AgentInstallTarget::claudeCode, "/home/o'neil/P/Helpers/pictrove-mcp"),
            "claude mcp add --scope user pictrove -- '/home/o'\\''neil/P/Helpers/pictrove-mcp'");
  EXPECT_EQ(AgentInstall::snippet(AgentInstallTarget::codex, "/a\\\"b/pictrove-mcp"),
            "[mcp_servers.pictrove]\ncommand = \"/a\\\\\\\"b/pictrove-mcp\"\nstartup_timeout_sec = 20\n"
            "tool_timeout_sec = 300");
  const std::string cursor = AgentInstall::snippet(AgentInstallTarget::cursor, mcp);
  EXPECT_EQ(cursor, AgentInstall::jsonConfiguration(mcp));
  EXPECT_EQ(cursor,
            "{\n  \"mcpServers\" : {\n    \"pictrove\" : {\n      \"args\" : [],\n"
            "      \"command\" : \"/opt/Pictrove/Helpers/pictrove-mcp\"\n    }\n  }\n}");
}

TEST(AgentInstall, CursorLinkCarriesCompactConfig) {
  for (const char* path : {"/opt/Pictrove/Helpers/pictrove-mcp", "/x/Helpers/pictrove-mcp", "/é &+=?/pictrove-mcp"}) {
    auto url = AgentInstall::cursorInstallURL(path);
    ASSERT_TRUE(url);
    const std::string prefix = "cursor://anysphere.cursor-deeplink/mcp/install?name=pictrove&config=";
    // Must end the test on a mismatch, since substr throws if the link is shorter than the prefix.
    ASSERT_EQ(url->rfind(prefix, 0), 0u) << *url;
    std::string config = url->substr(prefix.size());
    // Base64 can produce plus, slash and equals signs, which have to be percent-encoded to survive
    // in a query value.
    EXPECT_EQ(config.find_first_of("+/=&"), std::string::npos) << config;
    EXPECT_EQ(decodeBase64(percentDecoded(config)), std::string(R"({"args":[],"command":")") + path + "\"}");
  }
}

TEST(AgentInstall, ShellLines) {
  const std::filesystem::path cli = "/opt/Pictrove/Helpers/pictrove";
  EXPECT_EQ(AgentInstall::commandLineLink(cli, "/usr/local/bin"),
            "sudo ln -s '/opt/Pictrove/Helpers/pictrove' '/usr/local/bin/pictrove'");
  EXPECT_EQ(AgentInstall::commandLineLink("/o'n/pictrove", "/usr/local/bin/"),
            "sudo ln -s '/o'\\''n/pictrove' '/usr/local/bin//pictrove'");
  EXPECT_EQ(AgentInstall::pathHint(cli), "export PATH=\"$PATH:/opt/Pictrove/Helpers\"");
  // The hint uses double quotes so that $PATH still expands, hence the four characters special
  // inside them are escaped in the folder.
  EXPECT_EQ(AgentInstall::pathHint("/a$b`c\"d\\e/pictrove"), "export PATH=\"$PATH:/a\\$b\\`c\\\"d\\\\e\"");
}

// The README tells how to add Pictrove to an agent with the very texts
// Settings, Agents copies for a bundle installed under /usr/local.
TEST(AgentInstall, TheReadmeShowsTheSnippetsForAnInstalledBundle) {
  // The variable must be set, and the README is looked up two folders above the one it names.
  const char* data = std::getenv("PICTROVE_TEST_DATA");
  ASSERT_NE(data, nullptr);
  std::ifstream in(std::filesystem::path(data) / ".." / ".." / "README.md");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  // The fenced blocks, without their fences.
  std::vector<std::string> blocks;
  const std::string readme = text.str();
  for (std::size_t at = readme.find("\n```"); at != std::string::npos;) {
    // Skips the rest of the opening fence line, including any language tag.
    const std::size_t start = readme.find('\n', at + 1);
    const std::size_t end = readme.find("\n```", start);
    if (start == std::string::npos || end == std::string::npos) break;
    blocks.push_back(readme.substr(start + 1, end - start - 1));
    // Starts after the closing fence, so the next match is an opening one.
    at = readme.find("\n```", end + 4);
  }
  const auto helpers = AgentInstall::helpers("/usr/local/lib/pictrove");
  // A snippet must equal a whole block, so extra lines within the same fence would fail the test.
  for (const std::string& snippet :
       {AgentInstall::snippet(AgentInstallTarget::claudeCode, helpers.mcp),
        AgentInstall::snippet(AgentInstallTarget::codex, helpers.mcp),
        AgentInstall::snippet(AgentInstallTarget::cursor, helpers.mcp),
        AgentInstall::commandLineLink(helpers.cli, "/usr/local/bin")})
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), snippet), blocks.end()) << "the README lacks:\n" << snippet;
}

}  // namespace
}  // namespace pictrove
