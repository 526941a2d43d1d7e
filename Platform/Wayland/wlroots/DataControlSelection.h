#pragma once
// Part of the ClipboardWriter (Platform/ClipboardWriter.h) of Wayland desktops,
// and their ClipboardReader (Platform/ClipboardReader.h) where the
// compositor offers the protocol.
// The clipboard through the wlroots data-control protocol, on a Wayland
// connection of our own. wlroots takes a client's own selection only with
// the serial of an input event it gave that client, which a copy made after
// a shortcut (no click in any window of ours) hasn't; the data-control
// manager sets the seat's selection without one, as clipboard managers do,
// and tells of every new selection, keyboard or not. Nothing here waits:
// the compositor's events are read as they come on the GUI thread, the
// data is written to the reader off it, and another owner's is read off it.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "Platform/ClipboardReader.h"
#include "Platform/Linux/Clipboard/ClipboardSelection.h"

class QSocketNotifier;
struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace pictrove {

class DataControlSelection final : public QObject, public ClipboardSelection, public ClipboardReader {
 public:
  // None without a Wayland display to connect to. Whether the compositor
  // offers the protocol is known once its globals have been read.
  static std::unique_ptr<DataControlSelection> connect();
  ~DataControlSelection() override;

  bool offered() const override { return device_ != nullptr && !broken_; }
  void set(QMimeData* data) override;
  bool holds(const QMimeData* data) const override { return data != nullptr && data == data_.get() && offered(); }
  // Each reader is sent its bytes off the GUI thread (SelectionTransfer).
  bool servesFiles() const override { return true; }

  // Whether the selection is followed here, so that reading it works.
  bool reachable() const override { return offered(); }
  using ClipboardReader::bytes;
  void types(Background::Guard owner, std::function<void(Types)> then) override;
  void bytes(const std::string& mimeType, qsizetype limit, Background::Guard owner,
             std::function<void(Bytes)> then) override;

  // For the protocol's listeners.
  struct Listeners;

 private:
  explicit DataControlSelection(wl_display* display);
  void readEvents();
  void flush();
  void clear();
  void forgetOffers(zwlr_data_control_offer_v1* keep);
  // Ends the reads of the selection before.
  void replaced();

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwlr_data_control_manager_v1* manager_ = nullptr;
  zwlr_data_control_device_v1* device_ = nullptr;
  zwlr_data_control_source_v1* source_ = nullptr;
  // The offers announced, with their types; `current_` is the selection's.
  std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> offers_;
  zwlr_data_control_offer_v1* current_ = nullptr;
  // Set once the selection read from has been replaced: its reads end.
  std::shared_ptr<std::atomic<bool>> replaced_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<QMimeData> data_;
  QSocketNotifier* notifier_ = nullptr;
  bool broken_ = false;
};

}  // namespace pictrove
