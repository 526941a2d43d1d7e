#pragma once
// Implements ClipboardWriter (Platform/ClipboardWriter.h).
// The clipboard on a Wayland desktop, which takes a program's copy only
// while one of its windows has the keyboard. A capture taken by a shortcut
// leaves none of ours focused: the copy then waits for a one-pixel window of
// ours to get the focus, is made, and the window goes. Nothing here waits:
// the copy runs when the focus comes, or after a short while anyway.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QObject>
#include <QTimer>

#include "Platform/ClipboardWriter.h"

class QWindow;

namespace pictrove {

class WaylandClipboardWriter final : public QObject, public ClipboardWriter {
 public:
  static constexpr int focusWaitMilliseconds = 2000;

  // `needsFocus`: whether a copy must wait for a window of ours to have the
  // keyboard now; always when not given.
  explicit WaylandClipboardWriter(ClipboardWriter& inner, std::function<bool()> needsFocus = nullptr);
  ~WaylandClipboardWriter() override;

  void copyImage(const QByteArray& png, const std::optional<std::filesystem::path>& file) override;
  void copyFile(const std::filesystem::path& file) override;
  void copyText(const std::string& text) override;
  void copyFormats(const std::vector<std::pair<std::string, QByteArray>>& formats) override;
  void copyImageWithMarkdown(const QByteArray& png, const std::filesystem::path& file,
                             std::function<std::string()> markdown) override;
  void copyMarkdown(const std::string& text) override;
  bool holdsLastCopy() const override { return inner_.holdsLastCopy(); }
  const QMimeData* heldCopy() const override { return inner_.heldCopy(); }
  std::function<std::optional<QByteArray>()> heldFileRead(const std::string& mimeType) const override {
    return inner_.heldFileRead(mimeType);
  }
  // Once the compositor has answered the last copy.
  void whenPlaced(std::function<void(bool held)> done) override;
  void setReleasedHandler(std::function<void()> released) override {
    inner_.setReleasedHandler(std::move(released));
  }

 private:
  void whenFocused(std::function<void()> copy);
  void flush();
  void answer(std::function<void(bool)> done);

  ClipboardWriter& inner_;
  std::function<bool()> needsFocus_;
  std::vector<std::function<void()>> pending_;
  std::vector<std::function<void(bool)>> placed_;
  std::unique_ptr<QWindow> holder_;
  QTimer giveUp_;
};

}  // namespace pictrove
