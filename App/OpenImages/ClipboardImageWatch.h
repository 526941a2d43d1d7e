#pragma once
// What image the clipboard offers, asked once per change of the clipboard:
// asking waits on the clipboard's owner, another program, so a place that
// opens often (the palette) doesn't ask again each time it opens.
#include <functional>
#include <optional>

#include <QObject>

#include "Core/Capture/ClipboardImageSource.h"

namespace pictrove {

class ClipboardImageWatch final : public QObject {
 public:
  using Read = std::function<std::optional<ClipboardImageSource>()>;
  // `read` asks the clipboard; the application's by default.
  explicit ClipboardImageWatch(Read read = {});

  // The last answer while the clipboard stayed as it was, else a new one.
  std::optional<ClipboardImageSource> source();

 private:
  Read read_;
  std::optional<std::optional<ClipboardImageSource>> known_;
};

}  // namespace pictrove
