#pragma once
// What other programs put on the clipboard, read without the GUI thread
// waiting for them: the owner, another program that may be slow, stopped,
// gone or hostile, is asked off the GUI thread and given up on once it has
// kept silent for the reader's deadline, once the whole read took longer
// than `wholeDeadline`, once it sent more than the read takes, or once
// another program took the clipboard. One read never waits for another.
// The answers come on the GUI thread while their owner lives, never before
// the call returns.
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>

#include "Background/Background.h"

namespace pictrove {

class ClipboardReader {
 public:
  enum class Failure {
    empty,        // nobody holds the clipboard
    notOffered,   // its owner doesn't offer that type, or refused it
    noAnswer,     // its owner kept silent past the deadline
    tooLarge,     // more bytes than the read takes
    unreachable,  // no way to the clipboard here, or the way broke
    changed,      // another program took the clipboard while it was read
  };
  // The MIME types offered, the owner's first choice first.
  using Types = std::variant<std::vector<std::string>, Failure>;
  using Bytes = std::variant<QByteArray, Failure>;

  // The longest silence of an owner between two answers, and the longest
  // whole read: an owner that trickles its bytes is left as well.
  static constexpr std::chrono::milliseconds deadline{3000};
  static constexpr std::chrono::milliseconds wholeDeadline{10000};
  static constexpr qsizetype largest = qsizetype(512) * 1024 * 1024;

  virtual ~ClipboardReader() = default;

  // Whether this way to the clipboard is open now; one that isn't answers
  // every question `unreachable`.
  virtual bool reachable() const { return true; }
  virtual void types(Background::Guard owner, std::function<void(Types)> then) = 0;
  // At most `limit` bytes: more is tooLarge, and the owner is left there.
  virtual void bytes(const std::string& mimeType, qsizetype limit, Background::Guard owner,
                     std::function<void(Bytes)> then) = 0;
  void bytes(const std::string& mimeType, Background::Guard owner, std::function<void(Bytes)> then) {
    bytes(mimeType, largest, owner, std::move(then));
  }

  // Told on the GUI thread when the clipboard may have another owner,
  // where the reader hears of it before Qt's clipboard does (a desktop that
  // tells only the program with the keyboard).
  void setChangedHandler(std::function<void()> changed) { changed_ = std::move(changed); }

 protected:
  void changed() const {
    if (changed_) changed_();
  }

 private:
  std::function<void()> changed_;
};

// Where no clipboard can be read: every question is answered `unreachable`.
class NoClipboardReader final : public ClipboardReader {
 public:
  void types(Background::Guard owner, std::function<void(Types)> then) override {
    Background::run(Background::pool(), owner, [] { return Types(Failure::unreachable); }, std::move(then));
  }
  using ClipboardReader::bytes;
  void bytes(const std::string&, qsizetype, Background::Guard owner, std::function<void(Bytes)> then) override {
    Background::run(Background::pool(), owner, [] { return Bytes(Failure::unreachable); }, std::move(then));
  }
};

}  // namespace pictrove
