#pragma once
#include <vector>

#include "Platform/FolderChooser.h"

namespace pictrove {

// Keeps each question; the test answers it through `pending`.
class FakeFolderChooser final : public FolderChooser {
 public:
  std::vector<Ask> asked;
  std::vector<std::function<void(Answer)>> pending;

  void choose(const Ask& ask, std::function<void(Answer)> done) override {
    asked.push_back(ask);
    pending.push_back(std::move(done));
  }
};

}  // namespace pictrove
