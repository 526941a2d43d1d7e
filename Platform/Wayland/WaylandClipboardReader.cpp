/*
 * Passes each clipboard request to one of three readers: the compositor's while it is reachable,
 * else XWayland's, else Qt's. way() chooses anew for every call, and a request that XWayland's
 * reader answers with unreachable is repeated through Qt's.
 */
#include "Platform/Wayland/WaylandClipboardReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace pictrove {

namespace {

// The last way: Qt's offer. Its types come with the offer; its bytes are
// read on the GUI thread, up to Qt's second of silence from the owner.
class QtClipboardReader final : public ClipboardReader {
 public:
  void types(Background::Guard owner, std::function<void(Types)> then) override {
    Types answer = Failure::empty;
    if (const QMimeData* data = offer()) {
      std::vector<std::string> types;
      for (const QString& format : data->formats()) types.push_back(format.toStdString());
      if (!types.empty()) answer = std::move(types);
    }
    // The answer is already known, but takes the same route through the pool as slower ones, under
    // the owner's guard.
    Background::run(Background::pool(), owner, [answer] { return answer; }, std::move(then));
  }
  using ClipboardReader::bytes;
  void bytes(const std::string& mimeType, qsizetype limit, Background::Guard owner,
             std::function<void(Bytes)> then) override {
    Bytes answer = Failure::empty;
    if (const QMimeData* data = offer()) {
      const QString type = QString::fromStdString(mimeType);
      // The type is checked before the bytes are fetched. The limit is inclusive: with 100, a
      // hundred bytes pass and 101 are too large. An offered type that yields no bytes counts as
      // no answer.
      if (!data->hasFormat(type)) answer = Failure::notOffered;
      else if (QByteArray bytes = data->data(type); bytes.size() > limit) answer = Failure::tooLarge;
      else if (!bytes.isEmpty()) answer = std::move(bytes);
      else answer = Failure::noAnswer;
    }
    Background::run(Background::pool(), owner, [answer] { return answer; }, std::move(then));
  }

 private:
  static const QMimeData* offer() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard != nullptr ? clipboard->mimeData() : nullptr;
  }
};

// Serves both Types and Bytes; an answer that holds data has no Failure, and the pointer is null.
template <class Answer>
bool unreachable(const Answer& answer) {
  auto* failure = std::get_if<ClipboardReader::Failure>(&answer);
  return failure != nullptr && *failure == ClipboardReader::Failure::unreachable;
}

}  // namespace

// `compositor` may be null and isn't owned: it must outlive this object, whose destructor takes
// back the handler that captures `this`.
WaylandClipboardReader::WaylandClipboardReader(ClipboardReader* compositor, std::unique_ptr<ClipboardReader> xwayland)
    : compositor_(compositor), xwayland_(std::move(xwayland)), qt_(std::make_unique<QtClipboardReader>()) {
  if (compositor_ != nullptr) compositor_->setChangedHandler([this] { changed(); });
}

WaylandClipboardReader::~WaylandClipboardReader() {
  if (compositor_ != nullptr) compositor_->setChangedHandler(nullptr);
}

ClipboardReader& WaylandClipboardReader::way() {
  if (compositor_ != nullptr && compositor_->reachable()) return *compositor_;
  if (xwayland_) return *xwayland_;
  return *qt_;
}

// An XWayland that can't be reached leaves Qt's way.
void WaylandClipboardReader::types(Background::Guard owner, std::function<void(Types)> then) {
  // Without XWayland the pointer compared below is null and never matches, so the request goes
  // straight on.
  ClipboardReader& reader = way();
  if (&reader != xwayland_.get()) return reader.types(owner, std::move(then));
  reader.types(owner, [qt = qt_.get(), owner, then](Types answer) mutable {
    if (unreachable(answer)) return qt->types(owner, std::move(then));
    then(std::move(answer));
  });
}

void WaylandClipboardReader::bytes(const std::string& mimeType, qsizetype limit, Background::Guard owner,
                                   std::function<void(Bytes)> then) {
  ClipboardReader& reader = way();
  if (&reader != xwayland_.get()) return reader.bytes(mimeType, limit, owner, std::move(then));
  // The type's name is captured by value, as the caller's string may be gone when the answer
  // comes. Only unreachable leads to Qt's reader; other failures, such as notOffered, are passed
  // on.
  reader.bytes(mimeType, limit, owner, [qt = qt_.get(), mimeType, limit, owner, then](Bytes answer) mutable {
    if (unreachable(answer)) return qt->bytes(mimeType, limit, owner, std::move(then));
    then(std::move(answer));
  });
}

}  // namespace pictrove
