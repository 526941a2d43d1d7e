#pragma once
// Notes each time the GUI thread's event loop didn't turn for longer than a
// limit: a timer on that thread looks at the gap since its last tick and
// appends "stall <ms> ms at <s> s" to a file. The tests on a display turn it
// on through PICTROVE_STALL_LOG and list what it found; nothing is timed.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <QObject>
#include <QTimer>

namespace pictrove::Background {

class StallWatch : public QObject {
 public:
  static constexpr const char* variable = "PICTROVE_STALL_LOG";
  static constexpr std::chrono::milliseconds limit{200};

  // Starts watching the thread it is made on, appending to `file`.
  explicit StallWatch(std::filesystem::path file);
  // One when the variable names an absolute path, else nothing.
  static std::optional<std::filesystem::path> fileFromEnvironment();

 private:
  void tick();

  std::filesystem::path file_;
  QTimer timer_;
  std::chrono::steady_clock::time_point started_, last_;
};

}  // namespace pictrove::Background
