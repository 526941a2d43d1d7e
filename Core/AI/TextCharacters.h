#pragma once
// A text as user-perceived characters, for rules written on ASCII: a
// character counts as an ASCII character only when it is one byte below 0x80.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Base/Unicode.h"

namespace pictrove {

class TextCharacters {
 public:
  // A text of ASCII without carriage returns, most of what is read off a
  // screen, is its own characters: it is not taken apart at all.
  explicit TextCharacters(std::string_view text) : text_(text) {
    plain_ = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; });
    if (!plain_) items_ = Unicode::graphemes(text);
  }

  std::size_t size() const { return plain_ ? text_.size() : items_.size(); }
  char ascii(std::size_t i) const {
    if (plain_) return text_[i];
    auto g = items_[i];
    return g.size() == 1 && static_cast<unsigned char>(g[0]) < 0x80 ? g[0] : '\0';
  }
  std::string_view at(std::size_t i) const { return plain_ ? text_.substr(i, 1) : items_[i]; }
  std::string text(std::size_t from, std::size_t to) const {
    if (plain_) return std::string(text_.substr(from, to > from ? to - from : 0));
    std::string out;
    for (std::size_t i = from; i < to; ++i) out += items_[i];
    return out;
  }
  // One byte per character: the ASCII ones as they are, a line break of two
  // code points as "\n", any other as '\0'. Positions in it are positions
  // in the text.
  std::string flat() const {
    if (plain_) return std::string(text_);
    std::string out(items_.size(), '\0');
    for (std::size_t i = 0; i < items_.size(); ++i) out[i] = items_[i] == "\r\n" ? '\n' : ascii(i);
    return out;
  }

 private:
  std::string_view text_;
  bool plain_ = true;
  std::vector<std::string_view> items_;
};

}  // namespace pictrove
