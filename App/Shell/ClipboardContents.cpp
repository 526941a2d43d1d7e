#include "App/Shell/ClipboardContents.h"

#include <algorithm>
#include <utility>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "Platform/ClipboardWriter.h"

namespace pictrove {

namespace {

const std::string uriList = "text/uri-list";

}  // namespace

ClipboardContents::ClipboardContents(ClipboardWriter* ours, ClipboardReader& reader)
    : ours_(ours), reader_(reader) {
  // Qt tells of every new owner Qt hears of and of our own copies; the
  // reader of those it hears of first.
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    connect(clipboard, &QClipboard::dataChanged, this, &ClipboardContents::changedOutside);
  reader_.setChangedHandler([this] { changedOutside(); });
  // Told of a new owner while our copy still seemed held, the copy was
  // answered for: the clipboard is read again once it is let go.
  if (ours_ != nullptr) ours_->setReleasedHandler([this] { changedOutside(); });
}

ClipboardContents::~ClipboardContents() {
  reader_.setChangedHandler(nullptr);
  if (ours_ != nullptr) ours_->setReleasedHandler(nullptr);
}

const QMimeData* ClipboardContents::held() const { return ours_ != nullptr ? ours_->heldCopy() : nullptr; }

namespace {

void name(const QUrl& url, ClipboardContents::Offer& offer) {
  if (url.isLocalFile()) offer.files.emplace_back(url.toLocalFile().toStdString());
  else offer.namesOthers = true;
}

}  // namespace

ClipboardContents::Offer ClipboardContents::offerOf(const QMimeData& data) {
  Offer offer;
  for (const QString& format : data.formats()) offer.types.push_back(format.toStdString());
  if (data.hasUrls())
    for (const QUrl& url : data.urls()) name(url, offer);
  return offer;
}

void ClipboardContents::readList(const QByteArray& uriList, Offer& offer) {
  // RFC 2483: one to a line, comments begin with '#'.
  for (QByteArray line : uriList.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    name(QUrl(QString::fromUtf8(line)), offer);
  }
}

void ClipboardContents::offer(Background::Guard owner, std::function<void(Answer)> then) {
  if (const QMimeData* ours = held()) return then(offerOf(*ours));
  reader_.types(owner, [reader = &reader_, owner, then = std::move(then)](ClipboardReader::Types types) mutable {
    if (auto* failure = std::get_if<Failure>(&types)) {
      if (*failure == Failure::empty) return then(Offer{});
      return then(*failure);
    }
    Offer offer{std::move(std::get<std::vector<std::string>>(types)), {}};
    if (std::find(offer.types.begin(), offer.types.end(), uriList) == offer.types.end()) return then(std::move(offer));
    // The files it names, read and parsed off the GUI thread: a list may be
    // long, and its owner slow.
    reader->bytes(uriList, largestList, owner,
                  [offer = std::move(offer), owner, then = std::move(then)](ClipboardReader::Bytes list) mutable {
                    auto* bytes = std::get_if<QByteArray>(&list);
                    if (bytes == nullptr) {
                      offer.unlisted = true;
                      return then(std::move(offer));
                    }
                    Background::run(
                        Background::pool(), owner,
                        [offer = std::move(offer), bytes = std::move(*bytes)]() mutable {
                          readList(std::exchange(bytes, {}), offer);
                          return std::move(offer);
                        },
                        [then = std::move(then)](Offer parsed) mutable { then(std::move(parsed)); });
                  });
  });
}

void ClipboardContents::bytes(const std::string& mimeType, qsizetype limit, Background::Guard owner,
                              std::function<void(ClipboardReader::Bytes)> then) {
  if (const QMimeData* ours = held()) {
    const QString type = QString::fromStdString(mimeType);
    if (!ours->hasFormat(type)) return then(Failure::notOffered);
    // A copy that is its file is read as a program's paste is: off the GUI thread.
    if (auto read = ours_->heldFileRead(mimeType))
      return (void)Background::run(
          Background::pool(), owner,
          [read = std::move(read)]() -> ClipboardReader::Bytes {
            if (std::optional<QByteArray> bytes = read()) return std::move(*bytes);
            return Failure::noAnswer;
          },
          std::move(then));
    return then(ours->data(type));
  }
  reader_.bytes(mimeType, limit, owner, std::move(then));
}

std::shared_ptr<const ClipboardContents::Offer> ClipboardContents::known() {
  // Following starts with the first question, also while our own copy is
  // held: the change that ends it is what a held file waits for.
  if (!following_) {
    following_ = true;
    if (held() == nullptr) refresh();
  }
  if (const QMimeData* ours = held()) return std::make_shared<const Offer>(offerOf(*ours));
  return known_;
}

bool ClipboardContents::mayName(const std::filesystem::path& file) {
  std::shared_ptr<const Offer> now = known();
  return !now || now->unlisted || std::find(now->files.begin(), now->files.end(), file) != now->files.end();
}

void ClipboardContents::changedOutside() {
  if (!following_) return;
  known_.reset();
  refresh();
}

void ClipboardContents::refresh() {
  // The owner before is no longer asked: its read, however far it got,
  // ends, and the new owner's begins at once.
  follow_.cancelAll();
  offer(follow_, [this](Answer&& answer) {
    if (auto* offer = std::get_if<Offer>(&answer)) known_ = std::make_shared<const Offer>(std::move(*offer));
    else known_.reset();
    Q_EMIT knownChanged();
  });
}

}  // namespace pictrove
