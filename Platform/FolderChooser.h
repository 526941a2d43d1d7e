#pragma once
// The desktop's dialog for choosing a folder, asked without waiting for it.
#include <filesystem>
#include <functional>
#include <string>

namespace pictrove {

class FolderChooser {
 public:
  struct Ask {
    std::string title;
    std::string acceptLabel;
    std::filesystem::path start;
    // The window it belongs to, as the desktop names windows ("x11:1c00007");
    // empty where we can't say.
    std::string parentWindow;
  };
  enum class Outcome {
    chosen,
    cancelled,
    unavailable,  // the desktop has no such dialog: ask with our own
  };
  struct Answer {
    Outcome outcome = Outcome::cancelled;
    std::filesystem::path folder;  // an existing local folder, for chosen
  };

  virtual ~FolderChooser() = default;
  // `done` runs once, on the GUI thread.
  virtual void choose(const Ask& ask, std::function<void(Answer)> done) = 0;
};

}  // namespace pictrove
