#include "Platform/Wayland/WaylandClipboardWriter.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include "Platform/Wayland/QtWaylandDisplay.h"

namespace pictrove {

namespace {

// Drawn, so that the desktop maps it and may give it the keyboard.
class FocusHolder final : public QRasterWindow {
 public:
  FocusHolder() {
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    setTitle(QStringLiteral("Pictrove"));
    // A fixed size makes tiling desktops float it, so it moves no other window.
    setMinimumSize(QSize(1, 1));
    setMaximumSize(QSize(1, 1));
    resize(1, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), height()), Qt::transparent);
  }
};

}  // namespace

WaylandClipboardWriter::WaylandClipboardWriter(ClipboardWriter& inner, std::function<bool()> needsFocus)
    : inner_(inner), needsFocus_(std::move(needsFocus)) {
  giveUp_.setSingleShot(true);
  giveUp_.setInterval(focusWaitMilliseconds);
  // The desktop may keep the focus from us: the copy is tried all the same.
  connect(&giveUp_, &QTimer::timeout, this, [this] { flush(); });
  // The desktop checks which program has the keyboard, not which window: a
  // card of ours that comes up meanwhile and takes the focus does as well.
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
    if (window != nullptr && !pending_.empty()) flush();
  });
}

WaylandClipboardWriter::~WaylandClipboardWriter() = default;

void WaylandClipboardWriter::whenFocused(std::function<void()> copy) {
  const bool direct = needsFocus_ && !needsFocus_();
  if ((direct || QGuiApplication::focusWindow() != nullptr) && pending_.empty()) {
    copy();
    return;
  }
  pending_.push_back(std::move(copy));
  if (holder_) return;
  holder_ = std::make_unique<FocusHolder>();
  holder_->show();
  holder_->requestActivate();
  giveUp_.start();
}

void WaylandClipboardWriter::flush() {
  giveUp_.stop();
  std::vector<std::function<void()>> pending;
  pending.swap(pending_);
  // Only the last copy stays on the clipboard; each is made, in order, as asked.
  for (auto& copy : pending) copy();
  std::vector<std::function<void(bool)>> placed;
  placed.swap(placed_);
  for (auto& done : placed) answer(std::move(done));
  // Gone once the desktop has read the copy; the clipboard stays ours.
  if (holder_) {
    QWindow* holder = holder_.release();
    QTimer::singleShot(100, holder, [holder] { delete holder; });
  }
}

void WaylandClipboardWriter::whenPlaced(std::function<void(bool held)> done) {
  if (!pending_.empty()) return placed_.push_back(std::move(done));
  answer(std::move(done));
}

void WaylandClipboardWriter::answer(std::function<void(bool)> done) {
  // A copy the compositor refused is cancelled by the time it has read it.
  auto held = [this, done = std::move(done)] { done(inner_.holdsLastCopy()); };
  if (!QtWaylandDisplay::afterRoundTrip(held)) held();
}

void WaylandClipboardWriter::copyImage(const QByteArray& png, const std::optional<std::filesystem::path>& file) {
  whenFocused([this, png, file] { inner_.copyImage(png, file); });
}

void WaylandClipboardWriter::copyFile(const std::filesystem::path& file) {
  whenFocused([this, file] { inner_.copyFile(file); });
}

void WaylandClipboardWriter::copyText(const std::string& text) {
  whenFocused([this, text] { inner_.copyText(text); });
}

void WaylandClipboardWriter::copyFormats(const std::vector<std::pair<std::string, QByteArray>>& formats) {
  whenFocused([this, formats] { inner_.copyFormats(formats); });
}

void WaylandClipboardWriter::copyImageWithMarkdown(const QByteArray& png, const std::filesystem::path& file,
                                                   std::function<std::string()> markdown) {
  whenFocused([this, png, file, markdown = std::move(markdown)] { inner_.copyImageWithMarkdown(png, file, markdown); });
}

void WaylandClipboardWriter::copyMarkdown(const std::string& text) {
  whenFocused([this, text] { inner_.copyMarkdown(text); });
}

}  // namespace pictrove
