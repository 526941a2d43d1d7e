#pragma once
// One run of a coding-agent tool: started with posix_spawn in its own process
// group and in a fresh private working folder, the prompt on its standard
// input (never in its arguments, which every local user can read), stopped
// after its time limit, its output turned into the answer or an error.
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SibraKit/SibraAI/AIRequest.h"
#include "SibraKit/SibraAI/Cancellation.h"
#include "SibraKit/SibraAI/CommandLineAI.h"
#include "SibraKit/SibraAI/SibraAIError.h"

namespace sibra::CommandLineRun {

struct Invocation {
  std::vector<std::string> arguments;
  std::string input;  // the prompt, on standard input

  friend bool operator==(const Invocation&, const Invocation&) = default;
};

// "image.png" for PNG, "image.jpg" for anything else.
std::string imageFileName(const AIImage& image);

Invocation invocation(CommandLineAITool tool, const AIRequest& request);

struct Output {
  int status = 0;  // exit status, or the signal that ended the child
  std::string standardOutput, standardError;
  bool timedOut = false;
};

struct Limits {
  std::chrono::milliseconds timeout{120'000};
  // Between asking the group to stop and killing it.
  std::chrono::milliseconds grace{2'000};
};

// Runs the child to its end, the time limit or the cancellation, and returns
// once it is reaped; whatever else of its process group is left is killed.
// A cancellation before the launch starts nothing.
AIOutcome<Output> run(const std::string& binary, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment, const std::string& input,
                      const std::filesystem::path& folder, Limits limits, Cancellation& cancellation);

SibraAIError failure(CommandLineAITool tool, const std::string& standardOutput, const std::string& standardError);

struct Options {
  CommandLineAI::Files files = CommandLineAI::Files::live();
  // Where the "SibraAI-" working folders go; the private temporary folder
  // when empty.
  std::filesystem::path temporaryRoot;
  Limits limits;
};

// The whole run: find the tool, make the folder, write the image, run, remove
// the folder, map the output.
AIOutcome<std::string> respond(CommandLineAITool tool, const AIRequest& request, Cancellation& cancellation,
                               const Options& options = {});

}  // namespace sibra::CommandLineRun
