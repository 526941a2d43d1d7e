#pragma once
#include <vector>

#include "Platform/FileOpener.h"

namespace pictrove {

// Remembers what it was asked to open and show, and answers that something
// took it, or that nothing did while `handles` is false: at once, or through
// `later` when set, as a desktop slow to answer does.
class FakeFileOpener final : public FileOpener {
 public:
  bool handles = true;
  std::vector<std::filesystem::path> opened;
  std::vector<std::vector<std::filesystem::path>> revealed;
  std::function<void(std::function<void()> answer)> later;

  void open(const std::filesystem::path& file, Done done) override {
    opened.push_back(file);
    answer(std::move(done));
  }
  void reveal(const std::vector<std::filesystem::path>& files, Done done) override {
    revealed.push_back(files);
    answer(std::move(done));
  }

 private:
  void answer(Done done) {
    if (!done) return;
    if (later) later([done = std::move(done), handled = handles] { done(handled); });
    else done(handles);
  }
};

}  // namespace pictrove
