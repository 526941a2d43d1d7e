#pragma once
// The environment a test gives a program it starts: this process's own, with
// the home folder and every XDG base folder moved into a folder of the test's,
// so a Pictrove running on the same desktop, or the files it left, can't
// change what the program does.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace pictrove {

inline std::vector<std::string> privateEnvironment(const std::filesystem::path& root,
                                                   const std::filesystem::path& runtime = {}) {
  namespace fs = std::filesystem;
  const std::pair<const char*, fs::path> places[] = {
      {"HOME", root / "home"},          {"XDG_CONFIG_HOME", root / "config"}, {"XDG_DATA_HOME", root / "data"},
      {"XDG_STATE_HOME", root / "state"}, {"XDG_CACHE_HOME", root / "cache"},
      {"XDG_RUNTIME_DIR", runtime.empty() ? root / "run" : runtime},
  };
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    bool replaced = false;
    for (const auto& [name, path] : places)
      replaced = replaced || (text.starts_with(name) && text.size() > std::string_view(name).size() &&
                              text[std::string_view(name).size()] == '=');
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [name, path] : places) {
    std::error_code ignored;
    fs::create_directories(path, ignored);
    entries.push_back(std::string(name) + "=" + path.string());
  }
  ::chmod((runtime.empty() ? root / "run" : runtime).c_str(), 0700);
  return entries;
}

// A null-terminated block of `entries` for posix_spawn, valid while they are.
inline std::vector<char*> environmentBlock(std::vector<std::string>& entries) {
  std::vector<char*> block;
  for (auto& entry : entries) block.push_back(entry.data());
  block.push_back(nullptr);
  return block;
}

}  // namespace pictrove
