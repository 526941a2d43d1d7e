#pragma once
// The tray icon while a recording runs or is saved. A tray icon has no title
// beside it, so what a title would say is drawn into the icon: a symbol above
// (a red dot while recording, two bars while paused, an arrow while saving,
// a ring that fills while compressing) and a short text below (the clock,
// "…" or the percentage), on a dark plate that reads on any panel.
#include <QIcon>
#include <QImage>
#include <QString>

namespace pictrove::TrayIndicator {

enum class Kind { recording, paused, saving, compressing };

struct State {
  Kind kind = Kind::recording;
  QString text;          // the clock, or the percentage with its sign
  double progress = 0;   // compressing: 0 to 1

  friend bool operator==(const State&, const State&) = default;
};

// The icon at `side` × `side` pixels.
QImage image(const State& state, int side);
// The icon at the sizes trays ask for.
QIcon icon(const State& state);

}  // namespace pictrove::TrayIndicator
