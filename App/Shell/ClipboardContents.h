#pragma once
// What the clipboard holds, as the features read it: our own last copy
// straight from the writer that keeps it, else what the desktop's reader
// answers, off the GUI thread. Asking the desktop for a copy of ours would
// have it ask us back while we wait; another program's copy comes from a
// program that may be slow, stopped or gone.
#include <filesystem>
#include <functional>
#include <memory>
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
    // The local files its text/uri-list names, in its order, made off the
    // GUI thread: a list may name a great many.
    std::vector<std::filesystem::path> files;
    // The list names something else too (a web address).
    bool namesOthers = false;
    // It offers a text/uri-list that couldn't be read (too long, an owner
    // that didn't answer): `files` may not be all it names.
    bool unlisted = false;
    bool operator==(const Offer&) const = default;
  };
  // The longest text/uri-list read: a list of many thousand files, read
  // only to follow the clipboard, never one another program makes endless.
  static constexpr qsizetype largestList = qsizetype(16) * 1024 * 1024;
  // An empty clipboard is an offer of nothing.
  using Answer = std::variant<Offer, Failure>;

  // `ours` may be null. Both outlive this, which is the reader's and the
  // writer's one listener for changes.
  ClipboardContents(ClipboardWriter* ours, ClipboardReader& reader);
  ~ClipboardContents() override;

  // What the clipboard offers: for our own copy before this returns, else
  // once the reader has answered and its list of files has been read, off
  // the GUI thread, while `owner` lives.
  void offer(Background::Guard owner, std::function<void(Answer)> then);
  // One type's bytes, the same way, at most `limit` of them.
  void bytes(const std::string& mimeType, Background::Guard owner, std::function<void(ClipboardReader::Bytes)> then) {
    bytes(mimeType, ClipboardReader::largest, owner, std::move(then));
  }
  void bytes(const std::string& mimeType, qsizetype limit, Background::Guard owner,
             std::function<void(ClipboardReader::Bytes)> then);

  // The offer as last read since the clipboard changed, for what must
  // answer at once (whether a menu item is enabled); none while it is being
  // read or couldn't be. The first call starts following the clipboard:
  // each change ends the read of the owner before and asks the new one at
  // once, and `knownChanged` tells of the answer. Shared, not copied: it
  // may name a great many files.
  std::shared_ptr<const Offer> known();
  // Whether the clipboard names `file`, as far as is known: while that
  // isn't known, it may.
  bool mayName(const std::filesystem::path& file);

  static Offer offerOf(const QMimeData& data);
  // What a text/uri-list names, into `offer`.
  static void readList(const QByteArray& uriList, Offer& offer);

 Q_SIGNALS:
  void knownChanged();

 private:
  const QMimeData* held() const;
  void changedOutside();
  void refresh();

  ClipboardWriter* ours_;
  ClipboardReader& reader_;
  bool following_ = false;
  std::shared_ptr<const Offer> known_;
  // The reads that follow the clipboard, ended at each change.
  Background::Owner follow_;
};

}  // namespace pictrove
