#pragma once
// Where the clipboard's copies go when not through Qt's own clipboard: a
// selection the desktop lets us set without a window of ours in front.
#include <functional>

class QMimeData;

namespace pictrove {

class ClipboardSelection {
 public:
  virtual ~ClipboardSelection() = default;
  // Whether copies can go this way now.
  virtual bool offered() const = 0;
  // `data` becomes the selection, owned here until another replaces it.
  virtual void set(QMimeData* data) = 0;
  // Whether the selection is still `data`.
  virtual bool holds(const QMimeData* data) const = 0;
  // Whether a copy's file is read here when a program asks for it, off the
  // GUI thread, so that its bytes needn't be kept (FileImageCopy).
  virtual bool servesFiles() const { return false; }
  // `done` once the last `set` has taken or failed: a selection may be
  // taken off the GUI thread.
  virtual void whenSet(std::function<void()> done) { done(); }
  // Told on the GUI thread when a selection held here stopped being held
  // after `holds` answered for it, where that is learnt off the GUI thread.
  virtual void setLostHandler(std::function<void()> lost) { (void)lost; }
  // Whether `data` goes this way; what doesn't goes through Qt's clipboard.
  virtual bool takes(const QMimeData& data) const {
    (void)data;
    return true;
  }
};

}  // namespace pictrove
