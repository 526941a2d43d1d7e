#include "App/OpenImages/ClipboardImageWatch.h"

#include <utility>

#include <QClipboard>
#include <QGuiApplication>

#include "App/OpenImages/OpenImages.h"

namespace pictrove {

ClipboardImageWatch::ClipboardImageWatch(Read read)
    : read_(read ? std::move(read) : Read([] { return OpenImages::clipboardImageSource(); })) {
  // Qt tells of every new owner and of our own copies.
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    connect(clipboard, &QClipboard::dataChanged, this, [this] { known_.reset(); });
}

std::optional<ClipboardImageSource> ClipboardImageWatch::source() {
  if (!known_) known_ = read_();
  return *known_;
}

}  // namespace pictrove
