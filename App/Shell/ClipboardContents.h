#pragma once
// What the clipboard holds now, as the features read it: our own last copy
// straight from the writer that keeps it, else the desktop's clipboard. On
// Wayland asking the desktop for a copy of ours has it ask us back while
// the GUI thread waits for the answer, until Qt gives up.
class QMimeData;

namespace pictrove {

class ClipboardWriter;

namespace ClipboardContents {

// `ours` may be null (no writer of ours to ask); the answer lives until the
// clipboard changes.
const QMimeData* now(const ClipboardWriter* ours);

}  // namespace ClipboardContents
}  // namespace pictrove
