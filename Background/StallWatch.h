#pragma once
// Notes each time the GUI thread's event loop, once it turns, didn't turn
// for longer than a limit: a timer on that thread looks at the gap since
// its last tick and appends "stall <ms> ms at <s> s in <receiver> <event>"
// to a file, naming the event whose handling took the longest part of the
// gap. The tests on a display turn it on through PICTROVE_STALL_LOG, list
// what it found, and some fail on it.
#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <QEvent>
#include <QObject>
#include <QString>
#include <QTimer>

namespace pictrove::Background {

class StallWatch : public QObject {
 public:
  static constexpr const char* variable = "PICTROVE_STALL_LOG";
  static constexpr std::chrono::milliseconds limit{100};

  // Starts watching the thread it is made on, appending to `file`.
  explicit StallWatch(std::filesystem::path file);
  // One when the variable names an absolute path, else nothing.
  static std::optional<std::filesystem::path> fileFromEnvironment();

 private:
  bool eventFilter(QObject* receiver, QEvent* event) override;
  bool event(QEvent* event) override;
  void tick();
  // The event of the gap before `now` whose handling the next one waited
  // longest for; empty when none began in it.
  std::string culprit(std::chrono::steady_clock::time_point since, std::chrono::steady_clock::time_point now) const;

  struct Seen {
    std::chrono::steady_clock::time_point at;
    const char* className = nullptr;
    QString objectName;
    QEvent::Type type = QEvent::None;
  };
  std::array<Seen, 256> seen_;
  std::size_t next_ = 0;
  std::filesystem::path file_;
  QTimer timer_;
  std::chrono::steady_clock::time_point started_, last_;
  bool turning_ = false;
};

}  // namespace pictrove::Background
