#pragma once
// A short note that needs no answer ("Saved to Desktop", "Copied"), shown near
// the top of a window and gone after a few seconds. It is a window of its own,
// so it outlives an editor that closes right after showing it. A new note
// replaces the one on screen.
#include <QString>

class QWidget;

namespace pictrove::EditorToast {

void show(const QString& text, const QString& symbol, double seconds, const QWidget* over);

// The note on screen, if any (for tests).
QWidget* current();

}  // namespace pictrove::EditorToast
