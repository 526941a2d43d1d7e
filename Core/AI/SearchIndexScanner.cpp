#include "Core/AI/SearchIndexScanner.h"

#include <algorithm>

#include "Core/Base/Utf8Sequence.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pictrove::SearchIndexScanner {

namespace {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) { skipMark(); }
  // Reads `source` a block at a time, keeping only what the step being read
  // needs.
  Scanner(const Source& source, std::size_t block) : source_(&source), block_(std::max<std::size_t>(block, 1)) {
    more_ = true;
    // Enough to tell a byte order mark.
    for (std::size_t mark = 0; buffer_.size() < 3 && refill(mark);) {
    }
    skipMark();
  }

  // Runs `step` over what is read; when it fails with more to read, reads on
  // and runs it again from where it began. A step never succeeds for lack of
  // bytes, so only what it needs is read; every read takes in as much again
  // as is kept, so a long step is read again only a few times.
  template <typename Step>
  bool attempt(Step&& step) {
    for (;;) {
      std::size_t mark = at_;
      if (step()) return true;
      at_ = mark;
      if (!refill(mark)) return false;
    }
  }

  // Past white space, the byte `c`.
  bool take(char c) {
    skipSpace();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  bool takeNull() {
    skipSpace();
    if (text_.substr(at_, 4) != "null") return false;
    at_ += 4;
    return true;
  }

  bool atEnd() {
    skipSpace();
    return at_ == text_.size() && !more_;
  }

  // Past white space, some byte to read.
  bool ahead() {
    skipSpace();
    return at_ < text_.size();
  }

  // A string without characters a JSON reader must judge: the bytes up to
  // the closing quote, escapes decoded. Sized to fit.
  bool string(std::string& out) {
    std::string_view read;
    if (!view(read)) return false;
    out = std::string(read);
    return true;
  }

  // The same, laid down after the texts in `texts`.
  bool text(ByteArena& texts, ByteArena::Ref& ref) {
    std::string_view read;
    if (!view(read)) return false;
    ref = texts.add(read);
    return true;
  }

 private:
  // The string read, valid until the next is read.
  bool view(std::string_view& out) {
    if (!take('"')) return false;
    std::size_t from = at_;
    std::size_t special = nextSpecial(from);
    if (special < text_.size() && text_[special] == '"') {
      out = text_.substr(from, special - from);
      at_ = special + 1;
      return true;
    }
    scratch_.clear();
    while (special < text_.size()) {
      scratch_.append(text_.substr(from, special - from));
      const auto byte = static_cast<unsigned char>(text_[special]);
      std::size_t length = 0;
      if (byte == '"') {
        out = scratch_;
        at_ = special + 1;
        return true;
      }
      if (byte == '\\') {
        length = escape(special);
      } else if (byte >= 0x80) {
        length = Utf8Sequence::length(text_, special);
        scratch_.append(text_.substr(special, length));
      }
      if (length == 0) return false;
      from = special + length;
      special = nextSpecial(from);
    }
    return false;
  }

  void skipMark() {
    if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
  }

  // Drops what lies before `mark` and reads on; false when nothing is left.
  bool refill(std::size_t& mark) {
    if (!more_) return false;
    buffer_.erase(0, mark);
    at_ -= mark;
    mark = 0;
    const std::size_t kept = buffer_.size();
    const std::size_t wanted = std::max(block_, kept);
    buffer_.resize(kept + wanted);
    std::size_t got = 0;
    while (got < wanted) {
      const std::optional<std::size_t> read = (*source_)(buffer_.data() + kept + got, wanted - got);
      if (!read || *read == 0) {
        more_ = false;
        break;
      }
      got += *read;
    }
    buffer_.resize(kept + got);
    text_ = buffer_;
    return true;
  }

  void skipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }

  // The first quote, backslash, control byte or byte beyond ASCII.
  std::size_t nextSpecial(std::size_t at) const {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1F);
    for (; at + 16 <= text_.size(); at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_.data() + at));
      const __m128i marked = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
          _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(bytes, control), bytes), bytes));
      const int mask = _mm_movemask_epi8(marked);
      if (mask != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; at < text_.size(); ++at) {
      const auto byte = static_cast<unsigned char>(text_[at]);
      if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80) return at;
    }
    return text_.size();
  }

  // Four hex digits at `at`.
  std::optional<char32_t> hex(std::size_t at) const {
    if (at + 4 > text_.size()) return std::nullopt;
    char32_t value = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
      const char c = text_[k];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<char32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<char32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<char32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return value;
  }

  // Decodes the escape at `at` into scratch_: its length, else 0.
  std::size_t escape(std::size_t at) {
    if (at + 1 >= text_.size()) return 0;
    switch (text_[at + 1]) {
      case '"': scratch_ += '"'; return 2;
      case '\\': scratch_ += '\\'; return 2;
      case '/': scratch_ += '/'; return 2;
      case 'b': scratch_ += '\b'; return 2;
      case 'f': scratch_ += '\f'; return 2;
      case 'n': scratch_ += '\n'; return 2;
      case 'r': scratch_ += '\r'; return 2;
      case 't': scratch_ += '\t'; return 2;
      case 'u': break;
      default: return 0;
    }
    auto unit = hex(at + 2);
    if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF)) return 0;
    char32_t code = *unit;
    std::size_t length = 6;
    if (code >= 0xD800 && code <= 0xDBFF) {
      // A high surrogate needs its low one.
      if (text_.substr(at + 6, 2) != "\\u") return 0;
      auto low = hex(at + 8);
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return 0;
      code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
      length = 12;
    }
    if (code < 0x80) {
      scratch_ += static_cast<char>(code);
    } else if (code < 0x800) {
      scratch_ += static_cast<char>(0xC0 | (code >> 6));
      scratch_ += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      scratch_ += static_cast<char>(0xE0 | (code >> 12));
      scratch_ += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      scratch_ += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      scratch_ += static_cast<char>(0xF0 | (code >> 18));
      scratch_ += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      scratch_ += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      scratch_ += static_cast<char>(0x80 | (code & 0x3F));
    }
    return length;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string scratch_;
  // When reading from a source: what is held of it, and whether more comes.
  const Source* source_ = nullptr;
  std::size_t block_ = 0;
  std::string buffer_;
  bool more_ = false;
};

std::optional<IndexedCapture> entry(Scanner& scanner, ByteArena& texts) {
  if (!scanner.take('{')) return std::nullopt;
  IndexedCapture entry;
  bool path = false, text = false, smartName = false;
  std::string field;
  do {
    if (!scanner.string(field) || !scanner.take(':')) return std::nullopt;
    if (field == "path" && !path) {
      if (!scanner.string(entry.path)) return std::nullopt;
      path = true;
    } else if (field == "text" && !text) {
      if (!scanner.text(texts, entry.text)) return std::nullopt;
      text = true;
    } else if (field == "smartName" && !smartName) {
      if (!scanner.takeNull()) {
        std::string name;
        if (!scanner.string(name)) return std::nullopt;
        entry.smartName = std::move(name);
      }
      smartName = true;
    } else {
      return std::nullopt;
    }
  } while (scanner.take(','));
  if (!scanner.take('}') || !path || !text) return std::nullopt;
  return entry;
}

// Calls `take(key, entry)` for each entry as it is read; false when the
// text is not laid out so or `take` answered false.
template <typename Take>
bool eachEntry(Scanner& scanner, ByteArena& texts, Take&& take) {
  std::string key;
  if (!scanner.attempt([&] {
        return scanner.take('{') && scanner.string(key) && key == "entries" && scanner.take(':') &&
               scanner.take('{') && scanner.ahead();
      }))
    return false;
  if (!scanner.take('}')) {
    bool last = false;
    do {
      std::optional<IndexedCapture> found;
      // A step read again lays its text down again in the same place.
      const std::size_t laid = texts.size();
      const bool read = scanner.attempt([&] {
        texts.truncate(laid);
        if (!scanner.string(key) || !scanner.take(':') || !(found = entry(scanner, texts))) return false;
        if (scanner.take(',')) return true;
        last = scanner.take('}');
        return last;
      });
      if (!read || !take(std::move(key), std::move(*found))) return false;
    } while (!last);
  }
  return scanner.attempt([&] { return scanner.take('}') && scanner.atEnd(); });
}

std::optional<std::map<std::string, IndexedCapture>> entries(Scanner& scanner, ByteArena& texts) {
  std::map<std::string, IndexedCapture> entries;
  const bool read = eachEntry(scanner, texts, [&](std::string key, IndexedCapture found) {
    // Of repeated keys the last counts, as with any reader.
    auto [at, added] = entries.try_emplace(std::move(key), std::move(found));
    if (!added) {
      texts.release(at->second.text);
      at->second = std::move(found);
    }
    return true;
  });
  if (!read) return std::nullopt;
  return entries;
}

std::optional<std::map<std::string, SearchIndexEntry>> made(
    const std::optional<std::map<std::string, IndexedCapture>>& read, const ByteArena& texts) {
  if (!read) return std::nullopt;
  std::map<std::string, SearchIndexEntry> entries;
  for (const auto& [key, item] : *read)
    entries.emplace_hint(entries.end(), key,
                         SearchIndexEntry{item.path, std::string(texts.view(item.text)), item.smartName});
  return entries;
}

}  // namespace

std::optional<std::map<std::string, SearchIndexEntry>> entries(std::string_view text) {
  Scanner scanner(text);
  ByteArena texts;
  return made(entries(scanner, texts), texts);
}

std::optional<std::map<std::string, SearchIndexEntry>> entries(const Source& source, std::size_t block) {
  ByteArena texts;
  return made(entries(source, texts, block), texts);
}

std::optional<std::map<std::string, IndexedCapture>> entries(const Source& source, ByteArena& texts,
                                                              std::size_t block) {
  Scanner scanner(source, block);
  return entries(scanner, texts);
}

bool each(const Source& source, const Visit& visit, std::size_t block) {
  Scanner scanner(source, block);
  ByteArena texts;
  return eachEntry(scanner, texts, [&](const std::string& key, const IndexedCapture& found) {
    const bool taken = visit(key, found, texts.view(found.text));
    // Only the entry being read is held.
    texts.truncate(0);
    return taken;
  });
}

}  // namespace pictrove::SearchIndexScanner
