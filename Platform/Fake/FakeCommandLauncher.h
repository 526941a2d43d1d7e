#pragma once
#include <map>

#include "Platform/CommandLauncher.h"

namespace pictrove {

// Records what would have run; programs "on PATH" are set by the test.
class FakeCommandLauncher final : public CommandLauncher {
 public:
  std::map<std::string, std::string> programs;  // name to path
  std::optional<std::string> failure;            // every launch fails with it when set
  std::vector<std::vector<std::string>> started;
  std::vector<std::function<void(int)>> running;  // exit handlers, in launch order

  std::optional<std::string> find(const std::string& program) override {
    auto it = programs.find(program);
    if (it == programs.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> start(const std::vector<std::string>& arguments) override {
    if (failure) return failure;
    started.push_back(arguments);
    return std::nullopt;
  }
  std::optional<std::string> run(const std::vector<std::string>& arguments,
                                 std::function<void(int)> exited) override {
    if (failure) return failure;
    started.push_back(arguments);
    running.push_back(std::move(exited));
    return std::nullopt;
  }
};

}  // namespace pictrove
