#pragma once
// What the clipboard holds, as the features read it: our own last copy
// straight from the writer that keeps it, else what the desktop's reader
// answers, off the GUI thread. Asking the desktop for a copy of ours would
// have it ask us back while we wait; another program's copy comes from a
// program that may be slow, stopped or gone.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QList>
#include <QObject>
#include <QUrl>

#include "Background/Background.h"
#include "Platform/ClipboardReader.h"

class QMimeData;

namespace pictrove {

class ClipboardWriter;

class ClipboardContents final : public QObject {
  Q_OBJECT

 public:
  using Failure = ClipboardReader::Failure;
  struct Offer {
    std::vector<std::string> types;  // MIME types, the owner's first choice first
    QList<QUrl> urls;                // what its text/uri-list names
    bool operator==(const Offer&) const = default;
  };
  // An empty clipboard is an offer of nothing.
  using Answer = std::variant<Offer, Failure>;

  // `ours` may be null. Both outlive this, which is the reader's one
  // listener for changes.
  ClipboardContents(const ClipboardWriter* ours, ClipboardReader& reader);
  ~ClipboardContents() override;

  // What the clipboard offers: for our own copy before this returns, else
  // once the reader has answered, while `owner` lives.
  void offer(Background::Guard owner, std::function<void(Answer)> then);
  // One type's bytes, the same way.
  void bytes(const std::string& mimeType, Background::Guard owner, std::function<void(ClipboardReader::Bytes)> then);

  // The offer as last read since the clipboard changed, for what must
  // answer at once (whether a menu item is enabled); none while it is being
  // read or couldn't be. The first call starts following the clipboard:
  // each change is read again, and `knownChanged` tells of the answer.
  std::optional<Offer> known();
  // Whether the clipboard names `file`, as far as is known: while that
  // isn't known, it may.
  bool mayName(const std::filesystem::path& file);

  static Offer offerOf(const QMimeData& data);
  static QList<QUrl> urlsOf(const QByteArray& uriList);

 Q_SIGNALS:
  void knownChanged();

 private:
  const QMimeData* held() const;
  void changedOutside();
  void refresh();

  const ClipboardWriter* ours_;
  ClipboardReader& reader_;
  bool following_ = false;
  bool reading_ = false;
  bool stale_ = false;
  std::optional<Offer> known_;
};

}  // namespace pictrove
