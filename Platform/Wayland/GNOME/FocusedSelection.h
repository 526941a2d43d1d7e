#pragma once
// Part of the ClipboardWriter (Platform/ClipboardWriter.h) of Wayland desktops.
// The clipboard on Qt's own Wayland connection, for desktops without the
// data-control protocol (GNOME). Mutter takes a selection only from the
// program with the keyboard, and only with a serial newer than the one the
// clipboard's owner gave; Qt gives the serial of our last key or click,
// which after a shortcut is older than anyone's copy, so the copy is dropped
// without a word. Here the serial is the one the compositor sent when the
// keyboard last came to us, which is newer than any copy made before.
//
// The data device is made for each copy, only while the keyboard is ours,
// and goes at once: Mutter keeps one device a program, and one asked for
// while Qt's waits unfocused would take that one's place and leave Qt's
// paste deaf.
#include <cstdint>
#include <memory>

#include <QMimeData>

#include "Platform/Linux/Clipboard/ClipboardSelection.h"

struct wl_data_device_manager;
struct wl_data_source;
struct wl_display;
struct wl_keyboard;
struct wl_registry;
struct wl_seat;

namespace pictrove {

class FocusedSelection final : public ClipboardSelection {
 public:
  FocusedSelection() = default;
  ~FocusedSelection() override;
  FocusedSelection(const FocusedSelection&) = delete;
  FocusedSelection& operator=(const FocusedSelection&) = delete;

  // Asks for the compositor's globals, which come among Qt's events; the
  // keyboard is followed from then on. Nothing without a Wayland display.
  void prepare();

  // While a window of ours has the keyboard.
  bool offered() const override { return manager_ != nullptr && keyboard_ != nullptr && focused_ && serial_ != 0; }
  void set(QMimeData* data) override;
  bool holds(const QMimeData* data) const override { return data != nullptr && data == data_.get() && source_; }
  // Each reader is sent its bytes off the GUI thread (SelectionTransfer).
  bool servesFiles() const override { return true; }

  // For the protocol's listeners.
  struct Listeners;

 private:
  void clear();

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_data_device_manager* manager_ = nullptr;
  wl_data_source* source_ = nullptr;
  std::unique_ptr<QMimeData> data_;
  bool focused_ = false;
  std::uint32_t serial_ = 0;
};

}  // namespace pictrove
