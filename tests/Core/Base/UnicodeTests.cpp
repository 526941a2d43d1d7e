#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Core/Base/Unicode.h"

namespace pictrove {
namespace {

TEST(Unicode, GraphemesKeepClustersWhole) {
  struct Case { std::string text; std::size_t count; };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"e\xCC\x81", 1},                                        // e + combining acute
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1},                 // flag DE
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1},  // family ZWJ
      {"\r\n", 1},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 2},                         // 日本
      // Text where every code point stands alone is split without the full
      // rules; one code point that joins a neighbour brings them back.
      {"caf\u00E9 \u00A9 \u00BD", 8},
      {"a\r\nb\n\rc", 6},
      {"\u00E9\u0301", 1},                                         // é + another accent
      {"\u0915\u093F", 1},                                         // Devanagari consonant + vowel sign
      {"\u00A9\u200D\u00A9", 1},                                  // pictographs joined
      {"\u1100\u1161", 1},                                         // Hangul jamo
      {"a\x80" "b", 3},                                             // a stray byte
  };
  for (const auto& c : cases) EXPECT_EQ(Unicode::graphemeCount(c.text), c.count) << c.text;
  EXPECT_EQ(Unicode::prefixGraphemes("e\xCC\x81x", 1), "e\xCC\x81");
}

TEST(Unicode, ByteLimitCutsOnlyBetweenClusters) {
  std::string cjk;
  for (int i = 0; i < 100; ++i) cjk += "\xE6\x97\xA5";  // 3 bytes each
  EXPECT_EQ(Unicode::prefixFittingBytes(cjk, 10).size(), 9u);
  EXPECT_EQ(Unicode::prefixFittingBytes("ae\xCC\x81", 2), "a");  // never splits e + accent
  EXPECT_EQ(Unicode::prefixFittingBytes("short", 255), "short");
}

TEST(Unicode, FoldingAndDiacritics) {
  EXPECT_EQ(Unicode::withoutDiacritics("Cr\xC3\xA8me Br\xC3\xBBl\xC3\xA9""e"), "Creme Brulee");
  EXPECT_EQ(Unicode::caseFolded("Stra\xC3\x9F" "E"), "strasse");
  EXPECT_EQ(Unicode::lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(Unicode::trimmed(" \t\n x y \xE2\x80\x83"), "x y");
}

// Every ASCII character, NUL and the neighbours of the letters included, is
// cased as ICU's root locale cases it, alone and beside a letter that isn't ASCII.
TEST(Unicode, AsciiIsCasedAsIcuCasesIt) {
  std::string ascii;
  for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
  auto icu = [](const std::string& text, bool lower) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    std::string out;
    (lower ? s.toLower(icu::Locale::getRoot()) : s.toUpper(icu::Locale::getRoot())).toUTF8String(out);
    return out;
  };
  for (const std::string& text : {ascii, ascii + "\xC3\x89", std::string()}) {
    EXPECT_EQ(Unicode::lowercased(text), icu(text, true));
    EXPECT_EQ(Unicode::uppercased(text), icu(text, false));
  }
}

TEST(Unicode, Categories) {
  EXPECT_TRUE(Unicode::isLetter(U'\u00E9'));
  EXPECT_FALSE(Unicode::isLetter(U'1'));
  EXPECT_TRUE(Unicode::isDigit(U'\u0663'));  // Arabic-Indic three
  EXPECT_TRUE(Unicode::isPunctuation(U'\u00BF'));
  EXPECT_TRUE(Unicode::isSymbol(U'\u20AC'));
  EXPECT_TRUE(Unicode::isWhitespace(U'\u00A0'));
  EXPECT_TRUE(Unicode::isControl(U'\u200B'));
  EXPECT_FALSE(Unicode::isValidUtf8("\xC3("));
}

}  // namespace
}  // namespace pictrove
