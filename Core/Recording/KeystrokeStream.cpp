/*
 * Joins typed pieces into one label and trims it from the front.
 */
#include "Core/Recording/KeystrokeStream.h"

#include "Core/Base/Unicode.h"

namespace pictrove {

const std::string& KeystrokeStream::add(const KeystrokePiece& piece, double time) {
  if (piece.isTyping && typing && time - lastTime_ <= pause)
    text += piece.text;
  else
    text = piece.text;
  auto characters = Unicode::graphemes(text);
  if (characters.size() > maximumCharacters) {
    // The clusters point into text, so the pointer difference is a byte offset that never splits a
    // character.
    std::size_t from = static_cast<std::size_t>(characters[characters.size() - maximumCharacters].data() - text.data());
    text.erase(0, from);
  }
  typing = piece.isTyping;
  lastTime_ = time;
  return text;
}

}  // namespace pictrove
