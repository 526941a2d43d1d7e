#pragma once
// Implements FrameSource (Platform/FrameSource.h).
// Recording on a Wayland desktop: the display holding the rectangle is
// shared through the ScreenCast portal (the desktop may ask the person
// first) and its pictures read from PipeWire, the rectangle cut out of them.
// share() asks ahead and answers once the first picture came; start() with
// the same request then records at once. A start() without a share asks
// then: a refusal, or the person ending the share, arrives through `stopped`
// like a display that went away.
#include <memory>

#include "Platform/FrameSource.h"

namespace pictrove {

class DefaultsStore;

class PipeWireFrameSource final : public FrameSource {
 public:
  // `settings` keeps the portal's restore tokens; used on the GUI thread
  // only, and must outlive the share.
  explicit PipeWireFrameSource(DefaultsStore& settings) : settings_(settings) {}
  ~PipeWireFrameSource() override { stop(); }

  // On the GUI thread.
  void share(const Request& request, Answered answered) override;
  std::optional<std::string> start(const Request& request, Sink sink, Stopped stopped) override;
  // On any thread.
  void stop() override;

 private:
  struct Shared;
  // Asks the desktop for `request`'s display; the sentence why not at once.
  std::optional<std::string> ask(const Request& request, std::shared_ptr<Shared> shared);
  DefaultsStore& settings_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace pictrove
