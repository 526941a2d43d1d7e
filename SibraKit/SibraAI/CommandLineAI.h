#pragma once
// Finding the coding-agent tools, whether the person signed in to them, and
// the environment their runs get.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "SibraKit/SibraAI/AIUnavailableReason.h"
#include "SibraKit/SibraAI/CommandLineAITool.h"

namespace sibra::CommandLineAI {

// The file system and environment the rules look at.
struct Files {
  std::string home;  // without a trailing "/"
  std::map<std::string, std::string> environment;
  std::function<bool(const std::string&)> isExecutable;
  std::function<bool(const std::string&)> fileExists;
  std::function<std::vector<std::string>(const std::string&)> listFolders;

  // The real file system with the given home and environment.
  static Files system(std::string home, std::map<std::string, std::string> environment);
  // This process's home and environment.
  static Files live();
};

bool isSandboxed(const Files& files);

// PATH's folders, then the usual install folders, then the Node versions of
// nvm, newest first; each folder once, and only absolute ones: a relative
// entry would let the current folder pick the program.
std::vector<std::string> searchFolders(const Files& files);

bool isSignedOut(CommandLineAITool tool, const Files& files);

// The first executable of the tool in the search folders.
std::optional<std::string> executable(CommandLineAITool tool, const Files& files);

AIAvailability availability(CommandLineAITool tool, const Files& files);

// The caller's environment with PATH rebuilt (the executable's folder first,
// then the search folders and the system folders) and NO_COLOR=1.
std::map<std::string, std::string> environment(const std::string& binary, const Files& files);

}  // namespace sibra::CommandLineAI
