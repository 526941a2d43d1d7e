#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "Platform/ClipboardReader.h"

namespace pictrove {

// Another program's copy, as a test sets it: `offer` is what it holds, by
// MIME type in its order of choice (none: nobody holds the clipboard), and
// `failure`, when set, is every answer. An answer is what was there when
// asked; while `hold()` is in force the answers wait, as for an owner that
// doesn't answer, until `release()`.
class FakeClipboardReader final : public ClipboardReader {
 public:
  std::optional<std::vector<std::pair<std::string, QByteArray>>> offer;
  std::optional<Failure> failure;
  int typeAsks = 0;
  int byteAsks = 0;

  ~FakeClipboardReader() override { release(); }

  // Another program took the clipboard with `now`, and the reader heard of it.
  void copied(std::vector<std::pair<std::string, QByteArray>> now) {
    offer = std::move(now);
    changed();
  }
  void hold() {
    std::lock_guard lock(gate_->mutex);
    gate_->open = false;
  }
  void release() {
    {
      std::lock_guard lock(gate_->mutex);
      gate_->open = true;
    }
    gate_->opened.notify_all();
  }

  void types(Background::Guard owner, std::function<void(Types)> then) override {
    ++typeAsks;
    Types answer = Failure::empty;
    if (failure) answer = *failure;
    else if (offer) {
      std::vector<std::string> names;
      for (const auto& [type, bytes] : *offer) names.push_back(type);
      answer = std::move(names);
    }
    answerLater(owner, std::move(answer), std::move(then));
  }
  using ClipboardReader::bytes;
  void bytes(const std::string& mimeType, qsizetype limit, Background::Guard owner,
             std::function<void(Bytes)> then) override {
    ++byteAsks;
    Bytes answer = Failure::empty;
    if (failure) answer = *failure;
    else if (offer) {
      answer = Failure::notOffered;
      for (const auto& [type, bytes] : *offer)
        if (type == mimeType) answer = bytes.size() > limit ? Bytes(Failure::tooLarge) : Bytes(bytes);
    }
    answerLater(owner, std::move(answer), std::move(then));
  }

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = true;
  };

  template <class Answer>
  void answerLater(Background::Guard owner, Answer answer, std::function<void(Answer)> then) {
    Background::run(
        Background::lane("Fake clipboard"), owner,
        [gate = gate_, answer = std::move(answer)](const Background::Token& token) {
          std::unique_lock lock(gate->mutex);
          while (!gate->open && !token.stopRequested()) gate->opened.wait_for(lock, std::chrono::milliseconds(10));
          return answer;
        },
        std::move(then));
  }

  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

}  // namespace pictrove
