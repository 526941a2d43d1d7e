/*
 * Finds a tool's executable, judges from files and variables whether the person is signed in, and
 * builds the environment for its run. The rules reach the disk through the functions held in
 * Files, so they work the same on the real system and on substitutes. searchFolders is the common
 * base: executable takes the first match in its order, and environment writes that order into the
 * child's PATH. availability joins the checks into one result.
 */
#include "SibraKit/SibraAI/CommandLineAI.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "Core/Base/ProgramSearch.h"

extern char** environ;

namespace sibra::CommandLineAI {

namespace {

// A variable that is set but empty counts as not set.
bool isSet(const Files& files, const std::string& name) {
  auto found = files.environment.find(name);
  return found != files.environment.end() && !found->second.empty();
}

// Version names compared with runs of digits as numbers: "v22.1.0" > "v9.0.0".
bool newerVersion(const std::string& a, const std::string& b) {
  // Both names are walked in step. For "v22.1.0" and "v9.0.0" the "v" is equal, then "22" has more
  // digits than "9", so the first is newer.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      // Leading zeros go first, so "07" equals "7". A run of zeros only finds no other digit, and
      // the min clamps npos to the length, which leaves an empty string.
      na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
      nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
      // Without leading zeros the longer run is the larger number, and runs of equal length sort
      // as text. Nothing is converted to an integer, so long runs can't overflow.
      if (na.size() != nb.size()) return na.size() > nb.size();
      if (na != nb) return na > nb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] > b[j];
      ++i;
      ++j;
    }
  }
  // One name is used up here, and the one with more left is newer: "v20.1" comes before "v20".
  // Equal names give false, as std::sort demands of its comparison.
  return a.size() - i > b.size() - j;
}

// The set only remembers what was added; the vector keeps the order, so a folder stays at its
// first place.
void appendUnique(std::vector<std::string>& list, std::set<std::string>& seen, const std::string& folder) {
  if (folder.empty() || folder.front() != '/') return;
  if (seen.insert(folder).second) list.push_back(folder);
}

}  // namespace

Files Files::system(std::string home, std::map<std::string, std::string> environment) {
  Files f;
  f.home = std::move(home);
  while (f.home.size() > 1 && f.home.back() == '/') f.home.pop_back();
  f.environment = std::move(environment);
  f.isExecutable = pictrove::ProgramSearch::isRunnable;
  // The link itself is looked at, not its target, so a dangling symbolic link counts as existing.
  // A path that can't be examined counts as missing.
  f.fileExists = [](const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
  };
  // A folder that is missing or unreadable gives an empty list instead of an exception, so a
  // computer without nvm needs no special case.
  f.listFolders = [](const std::string& path) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
      names.push_back(it->path().filename().string());
    return names;
  };
  return f;
}

Files Files::live() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text(*entry);
    // Only the first "=" splits, so "A=b=c" gives the name A and the value "b=c".
    auto equals = text.find('=');
    if (equals != std::string::npos) variables.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  std::string home = variables.count("HOME") ? variables["HOME"] : std::string();
  return system(std::move(home), std::move(variables));
}

bool isSandboxed(const Files& files) { return files.environment.count("APP_SANDBOX_CONTAINER_ID") > 0; }

std::vector<std::string> searchFolders(const Files& files) {
  std::vector<std::string> folders;
  std::set<std::string> seen;
  if (auto path = files.environment.find("PATH"); path != files.environment.end())
    for (const std::string& folder : pictrove::ProgramSearch::folders(path->second)) appendUnique(folders, seen, folder);
  const std::string& h = files.home;
  for (const std::string& folder :
       {h + "/.local/bin", h + "/.claude/local", std::string("/home/linuxbrew/.linuxbrew/bin"),
        std::string("/usr/local/bin"), h + "/.npm-global/bin", h + "/.bun/bin", h + "/.volta/bin",
        h + "/.local/share/pnpm", h + "/.yarn/bin", h + "/.asdf/shims", h + "/.local/share/mise/shims", h + "/bin"})
    appendUnique(folders, seen, folder);
  std::vector<std::string> versions;
  for (const auto& name : files.listFolders(h + "/.nvm/versions/node"))
    if (name.starts_with("v")) versions.push_back(name);
  // A directory listing has no fixed order, so the sort is what makes the newest Node version win.
  std::sort(versions.begin(), versions.end(), newerVersion);
  for (const auto& name : versions) appendUnique(folders, seen, h + "/.nvm/versions/node/" + name + "/bin");
  return folders;
}

// Judges by traces on disk and in the environment; it neither runs the tool nor reads the files it
// finds.
bool isSignedOut(CommandLineAITool tool, const Files& files) {
  switch (tool) {
    case CommandLineAITool::claudeCode:
      return false;  // read from its output after a run
    case CommandLineAITool::codex: {
      // A non-empty CODEX_HOME replaces ~/.codex. If there is no auth.json in that folder, a
      // non-empty OPENAI_API_KEY still counts as signed in.
      const std::string codexHome = isSet(files, "CODEX_HOME") ? files.environment.at("CODEX_HOME") : files.home + "/.codex";
      if (files.fileExists(codexHome + "/auth.json")) return false;
      return !isSet(files, "OPENAI_API_KEY");
    }
    case CommandLineAITool::geminiCLI:
      if (isSet(files, "GEMINI_API_KEY") || isSet(files, "GOOGLE_API_KEY")) return false;
      if (files.fileExists(files.home + "/.gemini/oauth_creds.json")) return false;
      // A settings file alone is enough to count as signed in; its content isn't looked at.
      return !files.fileExists(files.home + "/.gemini/settings.json");
  }
  return false;
}

std::optional<std::string> executable(CommandLineAITool tool, const Files& files) {
  for (const auto& folder : searchFolders(files)) {
    std::string candidate = folder + "/" + std::string(binary(tool));
    if (files.isExecutable(candidate)) return candidate;
  }
  return std::nullopt;
}

// The first failing check gives the reason, so a tool that isn't installed is never reported as
// signed out.
AIAvailability availability(CommandLineAITool tool, const Files& files) {
  if (isSandboxed(files)) return AIAvailability::unavailable(AIUnavailableReason::of(AIUnavailableReason::Kind::sandboxed));
  if (!executable(tool, files)) return AIAvailability::unavailable(AIUnavailableReason::notInstalled(tool));
  if (isSignedOut(tool, files)) return AIAvailability::unavailable(AIUnavailableReason::notSignedIn(tool));
  return AIAvailability::available();
}

std::map<std::string, std::string> environment(const std::string& binary, const Files& files) {
  std::map<std::string, std::string> child = files.environment;
  std::vector<std::string> folders;
  std::set<std::string> seen;
  // The executable's own folder leads, so programs beside it are found first: a tool in nvm's
  // v22.1.0/bin gets the node of that same version.
  appendUnique(folders, seen, std::filesystem::path(binary).parent_path().string());
  for (const auto& folder : searchFolders(files)) appendUnique(folders, seen, folder);
  for (const char* folder : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) appendUnique(folders, seen, folder);
  std::string path;
  // The colon goes only between entries, as an empty PATH entry would mean the current folder.
  for (const auto& folder : folders) path += (path.empty() ? "" : ":") + folder;
  child["PATH"] = path;
  child["NO_COLOR"] = "1";
  return child;
}

}  // namespace sibra::CommandLineAI
