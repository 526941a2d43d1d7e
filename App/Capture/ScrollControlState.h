#pragma once
// What the scrolling capture's control panel shows; the session updates it.
// A write of the value already there tells nobody.
#include <QObject>

#include "Core/Capture/ScrollHint.h"

namespace pictrove {

class ScrollControlState final : public QObject {
  Q_OBJECT

 public:
  int height() const { return height_; }
  ScrollHint hint() const { return hint_; }
  bool canScrollForYou() const { return canScrollForYou_; }
  bool autoScrolling() const { return autoScrolling_; }

  void setHeight(int v) { change(height_, v); }
  void setHint(ScrollHint v) { change(hint_, v); }
  void setCanScrollForYou(bool v) { change(canScrollForYou_, v); }
  void setAutoScrolling(bool v) { change(autoScrolling_, v); }

 Q_SIGNALS:
  void changed();

 private:
  template <class T>
  void change(T& field, T value) {
    if (field == value) return;
    field = value;
    Q_EMIT changed();
  }

  int height_ = 0;
  ScrollHint hint_ = ScrollHint::start;
  bool canScrollForYou_ = false;
  bool autoScrolling_ = false;
};

}  // namespace pictrove
