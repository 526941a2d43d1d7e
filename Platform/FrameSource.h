#pragma once
// Pictures of a rectangle of the screen at a steady rate, for recording.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pictrove {

class FrameSource {
 public:
  struct Request {
    // In the window system's screen coordinates (pixels, origin top left).
    int x = 0, y = 0, width = 0, height = 0;
    int frameRate = 30;
    bool showsCursor = true;

    friend bool operator==(const Request&, const Request&) = default;
  };

  // 32-bit pixels in the order B, G, R, x; valid only during the call.
  struct Frame {
    const std::uint8_t* pixels = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    double time = 0;  // on the steady clock, seconds
  };

  // Both are called on the source's own thread; `stopped` may come on the
  // GUI thread instead from a source that asks the desktop first, which may
  // refuse before the first frame. `stopped` comes at most once, with the
  // sentence why, when the display or the connection goes, and never once
  // stop() has returned.
  using Sink = std::function<void(const Frame&)>;
  using Stopped = std::function<void(const std::string& reason)>;
  // The desktop's answer to a share: none once it shares, else the sentence why not.
  using Answered = std::function<void(std::optional<std::string> refusal)>;

  virtual ~FrameSource() = default;

  // Asks ahead for what `request` would record, where the desktop asks the
  // person before it shares its screen, so that a recording's countdown
  // comes after the question; `answered` on the GUI thread. A start() with
  // the same request then records the share at once; one that never comes
  // lets it go with the source. Sources that ask nobody answer at once.
  virtual void share(const Request&, Answered answered) { answered(std::nullopt); }

  // Starts delivering; the sentence why when it can't.
  virtual std::optional<std::string> start(const Request& request, Sink sink, Stopped stopped) = 0;
  // Stops and waits until no call is under way; safe to call twice.
  virtual void stop() = 0;

  // Seconds on the steady clock the frames and sound are timed by.
  static double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
};

}  // namespace pictrove

namespace pictrove {

// Where the session gives no pictures to record: says why at start.
class UnavailableFrameSource final : public FrameSource {
 public:
  explicit UnavailableFrameSource(std::string reason) : reason_(std::move(reason)) {}
  std::optional<std::string> start(const Request&, Sink, Stopped) override { return reason_; }
  void stop() override {}

 private:
  std::string reason_;
};

}  // namespace pictrove
