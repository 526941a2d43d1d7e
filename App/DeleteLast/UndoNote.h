#pragma once
// The note at the bottom of the screen that offers Undo after a deletion. It
// takes no focus, so Undo works from wherever the person is.
#include <functional>

#include <QString>

class QWidget;

namespace pictrove::UndoNote {

// Replaces any note on screen; hides itself after `seconds`.
void show(const QString& message, double seconds, std::function<void()> undo);
void hide();
// The note on screen, if any (for tests).
QWidget* current();

}  // namespace pictrove::UndoNote
