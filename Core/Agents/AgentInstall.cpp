/*
 * Builds the texts a person pastes or opens to connect an outside agent to the bundled helpers. A
 * helper's path goes in and is quoted for the place it will land in: a POSIX shell, TOML, JSON or
 * a URL query. The JSON configuration and the Cursor link share one server entry, so they describe
 * the same command. Everything is computed from the arguments and constants, with no state between
 * calls.
 */
#include "Core/Agents/AgentInstall.h"

#include "Core/Agents/SortedJson.h"

namespace pictrove::AgentInstall {

namespace {

// Single-quoted for a POSIX shell: a quote inside becomes '\''.
std::string singleQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Backslashes are doubled before quotes are escaped; the other way round, the backslash added for
// a quote would be doubled too and the quote would end the string. The text a\"b becomes "a\\\"b".
std::string tomlBasicString(std::string_view text) {
  std::string doubled;
  for (char c : text) {
    if (c == '\\') doubled += '\\';
    doubled += c;
  }
  std::string out = "\"";
  for (char c : doubled) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

nlohmann::json serverEntry(const std::filesystem::path& mcpServer) {
  // The explicit array() keeps "args" an empty list, where empty braces would give null.
  return {{"args", nlohmann::json::array()}, {"command", mcpServer.string()}};
}

std::string base64(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned char keep bytes above 127 from being sign-extended and spilling into
    // the neighbouring bits.
    unsigned n = (unsigned(static_cast<unsigned char>(bytes[i])) << 16) |
                 (unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8) | static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  // One or two bytes may remain, and padding fills the group to four characters: "M" gives "TQ=="
  // and "Ma" gives "TWE=".
  if (std::size_t rest = bytes.size() - i; rest > 0) {
    unsigned n = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) n |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Everything but the unreserved characters is escaped, so "+" and "=" of
// base64 survive any query decoder.
std::string percentEncoded(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // As a signed char, a byte above 127 would be negative and index outside the hex table. "=" is
    // 0x3D and becomes "%3D".
    auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
        u == '_' || u == '~') {
      out += c;
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

}  // namespace

Helpers helpers(const std::filesystem::path& bundle) {
  auto folder = bundle / "Helpers";
  return {folder / std::string(cliHelperName), folder / std::string(mcpHelperName)};
}

std::string snippet(AgentInstallTarget target, const std::filesystem::path& mcpServer) {
  switch (target) {
    case AgentInstallTarget::claudeCode:
      // The "--" ends the options of claude itself, so the quoted path after it is taken as the
      // server's command.
      return "claude mcp add --scope user " + std::string(serverName) + " -- " + singleQuoted(mcpServer.string());
    case AgentInstallTarget::codex:
      // The path is a TOML string here, not a shell word, so it takes TOML escaping instead of
      // single quotes.
      return "[mcp_servers." + std::string(serverName) + "]\ncommand = " + tomlBasicString(mcpServer.string()) +
             "\nstartup_timeout_sec = 20\ntool_timeout_sec = 300";
    case AgentInstallTarget::cursor:
      return jsonConfiguration(mcpServer);
  }
  return {};
}

std::string jsonConfiguration(const std::filesystem::path& mcpServer) {
  nlohmann::json servers = nlohmann::json::object();
  servers[std::string(serverName)] = serverEntry(mcpServer);
  std::string text = SortedJson::pretty({{"mcpServers", servers}});
  // A bare "{}" is treated as no configuration and returned as empty text.
  return text == "{}" ? std::string() : text;
}

std::string_view instructions(AgentInstallTarget target) {
  switch (target) {
    case AgentInstallTarget::claudeCode:
      return "Copied. Paste it in a terminal and press Return; Claude Code adds Pictrove for every project.";
    case AgentInstallTarget::codex: return "Copied. Paste it at the end of ~/.codex/config.toml, then restart Codex.";
    case AgentInstallTarget::cursor:
      return "Cursor opens its own install screen; review it there. The JSON for ~/.cursor/mcp.json is copied too.";
  }
  return {};
}

std::optional<std::string> cursorInstallURL(const std::filesystem::path& mcpServer) {
  std::string config = SortedJson::compact(serverEntry(mcpServer));
  if (config == "{}") return std::nullopt;
  // The entry is made compact JSON, then base64, then percent-encoded; the reader of the link
  // undoes these in reverse order.
  return "cursor://anysphere.cursor-deeplink/mcp/install?name=" + percentEncoded(serverName) +
         "&config=" + percentEncoded(base64(config));
}

std::string commandLineLink(const std::filesystem::path& cli, std::string_view folder) {
  // The link's full name is spelled out and quoted as one word, so a folder with spaces still
  // works: "/usr/local/bin" gives '/usr/local/bin/pictrove'.
  return "sudo ln -s " + singleQuoted(cli.string()) + " " +
         singleQuoted(std::string(folder) + "/" + std::string(cliHelperName));
}

std::string pathHint(const std::filesystem::path& cli) {
  std::string folder;
  for (char c : cli.parent_path().string()) {
    // These four characters keep a special meaning inside double quotes, so a folder "/a$b" is
    // written "/a\$b". The $PATH in the line below is left unescaped because the shell has to
    // expand it.
    if (c == '\\' || c == '"' || c == '$' || c == '`') folder += '\\';
    folder += c;
  }
  return "export PATH=\"$PATH:" + folder + "\"";
}

}  // namespace pictrove::AgentInstall
