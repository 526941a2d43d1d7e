#include "Imaging/SensitiveRegionFinder.h"

#include <algorithm>

#include "Core/AI/SensitiveTextDetector.h"
#include "Core/AI/TextRegionMapping.h"
#include "Core/Base/Unicode.h"
#include "Imaging/AnnotationRenderer.h"
#include "Imaging/FaceDetector.h"
#include "Imaging/TextRecognition.h"

namespace pictrove::SensitiveRegionFinder {

namespace {

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '%' || c == '+' || c == '-';
}

// The recogniser splits a word of small monospaced type where two narrow
// letters stand apart ("maria.kel ler@..."): an address whose name has no
// period after a space takes in the word before it when that word reads as
// the start of a name (a period inside it, none at its end).
CharacterRange withSplitName(const std::vector<std::string_view>& characters, CharacterRange range) {
  auto ascii = [&](std::size_t i) { return characters[i].size() == 1 ? characters[i][0] : '\0'; };
  std::size_t at = range.lowerBound;
  while (at < range.upperBound && ascii(at) != '@') ++at;
  for (std::size_t i = range.lowerBound; i < at; ++i)
    if (ascii(i) == '.') return range;
  if (range.lowerBound < 2 || ascii(range.lowerBound - 1) != ' ') return range;
  const std::size_t end = range.lowerBound - 1;
  std::size_t start = end;
  while (start > 0 && isNameCharacter(ascii(start - 1))) --start;
  bool inner = false;
  for (std::size_t i = start + 1; i + 1 < end; ++i) inner = inner || ascii(i) == '.';
  if (!inner || ascii(start) == '.' || ascii(end - 1) == '.') return range;
  return {start, range.upperBound};
}

bool isKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
bool isTokenCharacter(char c) { return isKeyCharacter(c) || c == '+' || c == '/' || c == '=' || c == '.'; }

// Begins with a prefix that marks a secret key.
bool startsKey(std::string_view word) {
  return std::any_of(SensitiveTextDetector::secretPrefixes.begin(), SensitiveTextDetector::secretPrefixes.end(),
                     [&](const auto& row) { return word.size() > row.prefix.size() && word.starts_with(row.prefix); });
}

// The recogniser also breaks a key of small type where it misreads a letter
// ("sk-proj-4FSK<2Lnlav...", "...4f9Kx2 LmQ8v..."). A value (a word, or what
// follows its "=" or ":") that begins as a key does takes in the pieces after
// it that one character apart look like more of it (a digit or a capital past
// their first character), when together they read as a secret.
std::vector<CharacterRange> splitSecrets(const std::vector<std::string_view>& characters) {
  auto ascii = [&](std::size_t i) { return characters[i].size() == 1 ? characters[i][0] : '\0'; };
  auto runEnd = [&](std::size_t i, auto test) {
    while (i < characters.size() && test(ascii(i))) ++i;
    return i;
  };
  auto keyLike = [&](std::size_t from, std::size_t to) {
    if (to - from < 2) return false;
    bool marked = false;
    for (std::size_t i = from; i < to; ++i) {
      const char c = ascii(i);
      if (!isKeyCharacter(c)) return false;
      marked = marked || (i > from && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')));
    }
    return marked;
  };
  std::vector<CharacterRange> out;
  std::size_t i = 0;
  while (i < characters.size()) {
    if (!isTokenCharacter(ascii(i))) {
      ++i;
      continue;
    }
    const std::size_t wordEnd = runEnd(i, isTokenCharacter);
    std::size_t start = i;
    for (std::size_t k = i; k < wordEnd; ++k)
      if (ascii(k) == '=') start = k + 1;
    std::string joined;
    for (std::size_t k = start; k < wordEnd; ++k) joined += ascii(k);
    if (startsKey(joined)) {
      std::size_t end = wordEnd, pieces = 0;
      while (end + 1 < characters.size() && ascii(end) != '@' && !isTokenCharacter(ascii(end))) {
        const std::size_t next = runEnd(end + 1, isKeyCharacter);
        // A piece that goes on as another kind of token ("a/b", "x=y") is no
        // part of a key.
        const char after = next < characters.size() ? ascii(next) : '\0';
        if (!keyLike(end + 1, next) || after == '=' || after == '/' || after == '+') break;
        for (std::size_t k = end + 1; k < next; ++k) joined += ascii(k);
        end = next;
        ++pieces;
      }
      if (pieces > 0 && SensitiveTextDetector::isSecret(joined)) {
        out.push_back({start, end});
        i = end;
        continue;
      }
    }
    i = wordEnd;
  }
  return out;
}

// Adds `range` to `out`, merged with one it overlaps.
void addRange(std::vector<CharacterRange>& out, CharacterRange range) {
  auto same = std::find_if(out.begin(), out.end(), [&](const CharacterRange& r) {
    return r.lowerBound < range.upperBound && range.lowerBound < r.upperBound;
  });
  if (same == out.end()) {
    out.push_back(range);
    return;
  }
  same->lowerBound = std::min(same->lowerBound, range.lowerBound);
  same->upperBound = std::max(same->upperBound, range.upperBound);
}

// Screen type is read from pixels, where a small period mostly comes out as a
// comma: addresses are looked for in a reading with commas as periods too,
// which keeps every character where it was.
std::vector<CharacterRange> sensitiveRanges(const std::string& text) {
  std::vector<CharacterRange> out;
  for (const auto& match : SensitiveTextDetector::matches(text)) out.push_back(match.range);
  for (const auto& range : splitSecrets(Unicode::graphemes(text))) addRange(out, range);
  std::string periods = text;
  std::replace(periods.begin(), periods.end(), ',', '.');
  const std::vector<std::string_view> characters = Unicode::graphemes(periods);
  for (const auto& email : SensitiveTextDetector::emails(periods)) {
    // The same address as read before, or more of it.
    addRange(out, withSplitName(characters, email));
  }
  return out;
}

}  // namespace

std::variant<RecognizedText, RecognitionError> readText(const QImage& image, double scale) {
  return TextRecognition::recognize(image, false, scale < 1.5);
}

std::variant<std::vector<Rect>, RecognitionError> regions(const RecognizedText& text, const QImage& image,
                                                          bool includeFaces) {
  const Size size{static_cast<double>(image.width()), static_cast<double>(image.height())};
  std::vector<Rect> out;
  for (const auto& line : text.lines)
    for (const auto& range : sensitiveRanges(line.text)) {
      Rect box = line.boxOf(range).value_or(TextRegionMapping::slice(line.box, line.text, range));
      out.push_back(TextRegionMapping::pixelRect(box, size));
    }
  if (includeFaces) {
    auto faces = FaceDetector::faces(image);
    if (auto* error = std::get_if<RecognitionError>(&faces)) return *error;
    for (const auto& face : std::get<std::vector<Rect>>(faces)) out.push_back(face);
  }
  return out;
}

std::variant<std::vector<Rect>, RecognitionError> regions(const QImage& image, double scale, bool includeFaces) {
  auto text = readText(image, scale);
  if (auto* error = std::get_if<RecognitionError>(&text)) return *error;
  return regions(std::get<RecognizedText>(text), image, includeFaces);
}

namespace {

Size sizeOf(const QImage& image) { return {static_cast<double>(image.width()), static_cast<double>(image.height())}; }

std::variant<std::vector<AnnotationItem>, RecognitionError> itemsFor(
    std::variant<std::vector<Rect>, RecognitionError> found, const QImage& image, double scale) {
  if (auto* error = std::get_if<RecognitionError>(&found)) return *error;
  return TextRegionMapping::redactionItems(std::get<std::vector<Rect>>(found), sizeOf(image), scale,
                                           RedactionStyle::pixelate);
}

RedactedResult redactedWith(std::variant<std::vector<AnnotationItem>, RecognitionError> found, const QImage& image,
                            double scale) {
  if (auto* error = std::get_if<RecognitionError>(&found)) return *error;
  auto& items = std::get<std::vector<AnnotationItem>>(found);
  if (items.empty()) return std::optional<Redacted>();
  const int count = static_cast<int>(items.size());
  AnnotationDocument document(sizeOf(image), scale > 0 ? scale : 1, std::move(items), std::nullopt);
  auto rendered = AnnotationRenderer::render(document, image, true);
  if (!rendered) return RedactionFailed{};
  return std::optional<Redacted>(Redacted{*rendered, count});
}

}  // namespace

std::variant<std::vector<AnnotationItem>, RecognitionError> redactionItems(const QImage& image, double scale,
                                                                           bool includeFaces) {
  return itemsFor(regions(image, scale, includeFaces), image, scale);
}

std::variant<std::vector<AnnotationItem>, RecognitionError> redactionItems(const RecognizedText& text,
                                                                           const QImage& image, double scale,
                                                                           bool includeFaces) {
  return itemsFor(regions(text, image, includeFaces), image, scale);
}

RedactedResult redacted(const QImage& image, double scale, bool includeFaces) {
  return redactedWith(redactionItems(image, scale, includeFaces), image, scale);
}

RedactedResult redacted(const RecognizedText& text, const QImage& image, double scale, bool includeFaces) {
  return redactedWith(redactionItems(text, image, scale, includeFaces), image, scale);
}

}  // namespace pictrove::SensitiveRegionFinder
