#pragma once
// A text as user-perceived characters, for rules written on ASCII: a
// character counts as an ASCII character only when it is one byte below 0x80.
#include <string>
#include <string_view>
#include <vector>

#include "Core/Base/Unicode.h"

namespace pictrove {

class TextCharacters {
 public:
  explicit TextCharacters(std::string_view text) : items_(Unicode::graphemes(text)) {}

  std::size_t size() const { return items_.size(); }
  char ascii(std::size_t i) const {
    auto g = items_[i];
    return g.size() == 1 && static_cast<unsigned char>(g[0]) < 0x80 ? g[0] : '\0';
  }
  std::string_view at(std::size_t i) const { return items_[i]; }
  std::string text(std::size_t from, std::size_t to) const {
    std::string out;
    for (std::size_t i = from; i < to; ++i) out += items_[i];
    return out;
  }
  // One byte per character: the ASCII ones as they are, a line break of two
  // code points as "\n", any other as '\0'. Positions in it are positions
  // in the text.
  std::string flat() const {
    std::string out(items_.size(), '\0');
    for (std::size_t i = 0; i < items_.size(); ++i) out[i] = items_[i] == "\r\n" ? '\n' : ascii(i);
    return out;
  }

 private:
  std::vector<std::string_view> items_;
};

}  // namespace pictrove
