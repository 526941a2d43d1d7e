#pragma once
// Of two ways to set the clipboard, the first that is open now.
#include <utility>

#include "Platform/Linux/Clipboard/ClipboardSelection.h"

namespace pictrove {

class FirstOfferedSelection final : public ClipboardSelection {
 public:
  // Either may be missing.
  FirstOfferedSelection(ClipboardSelection* first, ClipboardSelection* second) : first_(first), second_(second) {}

  bool offered() const override { return open(first_) || open(second_); }
  void set(QMimeData* data) override { way()->set(data); }
  void whenSet(std::function<void()> done) override {
    if (offered()) return way()->whenSet(std::move(done));
    done();
  }
  bool servesFiles() const override { return offered() && way()->servesFiles(); }
  bool takes(const QMimeData& data) const override { return offered() && way()->takes(data); }
  void setLostHandler(std::function<void()> lost) override {
    if (first_ != nullptr) first_->setLostHandler(lost);
    if (second_ != nullptr) second_->setLostHandler(std::move(lost));
  }
  // A copy stays held after the way it went has closed.
  bool holds(const QMimeData* data) const override {
    return (first_ != nullptr && first_->holds(data)) || (second_ != nullptr && second_->holds(data));
  }

 private:
  ClipboardSelection* way() const { return open(first_) ? first_ : second_; }
  static bool open(const ClipboardSelection* selection) { return selection != nullptr && selection->offered(); }
  ClipboardSelection* first_;
  ClipboardSelection* second_;
};

}  // namespace pictrove
