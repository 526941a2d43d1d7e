#pragma once
// The application's one short notice: a line or a few of text with a symbol in
// a capsule near the bottom of the screen under the pointer, gone after a few
// seconds. It never takes the focus and clicks go through it to what lies
// below. A new notice replaces the one on screen at once; like every window of
// ours it is hidden while a capture is taken.
#include <functional>

#include <QString>

class QWidget;

namespace pictrove::AgentToast {

// Called on the GUI thread; other threads hop there first.
void show(const QString& text, const QString& symbol, double seconds);

// A button on the notice ("Show in Folder"): the notice then takes clicks,
// still never the focus, and a click runs `run` and closes it.
struct Action {
  QString title;
  std::function<void()> run;
};
void show(const QString& text, const QString& symbol, double seconds, Action action);

// The notice on screen, if any, and its whole text as it was asked for, before
// any line breaks or cut (for tests).
QWidget* current();
QString currentMessage();

}  // namespace pictrove::AgentToast
