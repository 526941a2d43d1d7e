#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Core/Base/Json.h"
#include "Platform/AccessibilityElements.h"

namespace pictrove {

// The accessibility bus read by a process of its own, the reader program
// (pictrove-elements). libatspi dispatches the connections it opens to
// programs on GLib's default main context whatever context it is given, and
// the GUI thread's event loop runs that context too: used in the
// application, its state would be touched from two threads at once. The
// reader owns one thread and one context. Each call here writes a request
// and waits for the answer no longer than the call may take, plus start-up;
// a reader that doesn't answer in time is stopped and started anew on the
// next call, and the call answers as a program that doesn't answer would.
class ProcessAccessibilityElements final : public AccessibilityElements {
 public:
  // Grace on top of each call's own limit, for starting the reader and
  // connecting it to the bus.
  static constexpr int graceMilliseconds = 1500;

  explicit ProcessAccessibilityElements(std::filesystem::path program);
  ~ProcessAccessibilityElements() override;
  ProcessAccessibilityElements(const ProcessAccessibilityElements&) = delete;
  ProcessAccessibilityElements& operator=(const ProcessAccessibilityElements&) = delete;

  // The reader beside the application: Helpers/pictrove-elements in the
  // folder of the running program.
  static std::filesystem::path besideApplication();

  bool allowed() override;
  std::vector<AccessibilityNode> chain(Point point, std::int32_t pid) override;
  SecureInput::FocusedField focusedField(std::int32_t pid) override;
  std::optional<std::string> addressField(const std::optional<std::string>& windowTitle) override;

  // The reader's process id; -1 while none runs.
  pid_t readerPid() const { return pid_; }

 private:
  std::optional<Json> ask(const Json& request, int milliseconds);
  bool start();
  void stop();

  std::filesystem::path program_;
  pid_t pid_ = -1;
  int socket_ = -1;
  // Bytes read past the last full answer.
  std::string buffer_;
};

}  // namespace pictrove
