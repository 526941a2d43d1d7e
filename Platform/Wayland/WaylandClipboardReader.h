#pragma once
// Implements ClipboardReader (Platform/ClipboardReader.h).
// The clipboard read on a Wayland desktop, the first way that is open:
// data-control where the compositor offers it (wlroots, Plasma), which
// tells of every selection; else XWayland's clipboard (GNOME), which
// Mutter fills from the Wayland selection. Mutter keeps one data device a
// program, so a second one of ours would take Qt's drops. Without either,
// Qt's own clipboard is asked, which waits on the GUI thread for the owner.
#include <memory>

#include "Platform/ClipboardReader.h"

namespace pictrove {

class WaylandClipboardReader final : public ClipboardReader {
 public:
  // `compositor`, the compositor's own way (data-control), may be null, or
  // not yet know whether the compositor offers it; `xwayland` is null where
  // the session has none.
  WaylandClipboardReader(ClipboardReader* compositor, std::unique_ptr<ClipboardReader> xwayland);
  ~WaylandClipboardReader() override;

  using ClipboardReader::bytes;
  void types(Background::Guard owner, std::function<void(Types)> then) override;
  void bytes(const std::string& mimeType, qsizetype limit, Background::Guard owner,
             std::function<void(Bytes)> then) override;

 private:
  ClipboardReader& way();

  ClipboardReader* compositor_;
  std::unique_ptr<ClipboardReader> xwayland_;
  std::unique_ptr<ClipboardReader> qt_;
};

}  // namespace pictrove
