#pragma once
// Part of the ClipboardWriter (Platform/ClipboardWriter.h) of Wayland desktops.
// Handing a clipboard reader its bytes: the compositor gives us the write end
// of the reader's pipe, and a slow reader never holds up the GUI thread.
#include <QByteArray>

class QMimeData;

namespace pictrove {

// Writes `bytes` to `fd` off the GUI thread and closes it.
void sendSelectionBytes(int fd, QByteArray bytes);
// Sends a reader what `data` holds as `mimeType`; closes `fd` at once when
// there is nothing (no data, or not in that type).
void sendSelection(int fd, const QMimeData* data, const char* mimeType);

}  // namespace pictrove
