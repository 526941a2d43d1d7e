/*
 * Hands the command line's words, the current folder, the home folder and the output width to
 * PictroveCLI, and what its run returns to finish.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Helpers/CommandLine/PictroveCLI.h"

namespace {

std::string homeFolder() {
  // An empty HOME counts as unset, and the password database is asked instead.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

std::string currentDirectory() {
  std::error_code error;
  auto path = std::filesystem::current_path(error);
  return error ? std::string("/") : path.string();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  pictrove::PictroveCLI::finish(pictrove::PictroveCLI::run(words, currentDirectory(), homeFolder(), pictrove::PictroveCLI::outputWidth()));
}
