/*
 * Collects pieces under one lock until they are taken, counting all bytes ever added towards the
 * cap.
 */
#include "SibraKit/SibraAI/AnswerFeed.h"

#include <utility>

namespace sibra {

AnswerFeed::Added AnswerFeed::add(std::string_view piece) {
  std::lock_guard guard(lock_);
  if (full_) return {false, true};
  // `total_` never exceeds the cap, so the subtraction can't wrap.
  if (piece.size() > mostBytes - total_) {
    std::size_t cut = mostBytes - total_;
    // Back to the start of the character the cap falls in.
    while (cut > 0 && (static_cast<unsigned char>(piece[cut]) & 0xC0) == 0x80) --cut;
    piece = piece.substr(0, cut);
    full_ = true;
  }
  waiting_.append(piece);
  total_ += piece.size();
  // Filling up wakes the taker even when the cut left nothing to add; one wake then stands until
  // `take` clears `asked_`.
  Added added{!asked_ && (!piece.empty() || full_), full_};
  if (added.wake) asked_ = true;
  return added;
}

std::string AnswerFeed::take() {
  std::lock_guard guard(lock_);
  asked_ = false;
  return std::exchange(waiting_, {});
}

bool AnswerFeed::full() const {
  std::lock_guard guard(lock_);
  return full_;
}

}  // namespace sibra
