#include "App/Shell/ClipboardContents.h"

#include <QClipboard>
#include <QGuiApplication>

#include "Platform/ClipboardWriter.h"

namespace pictrove::ClipboardContents {

const QMimeData* now(const ClipboardWriter* ours) {
  if (ours != nullptr)
    if (const QMimeData* held = ours->heldCopy()) return held;
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard != nullptr ? clipboard->mimeData() : nullptr;
}

}  // namespace pictrove::ClipboardContents
