#include <gtest/gtest.h>

#include "Core/Capture/SmartPaste.h"

namespace pictrove {
namespace {

using Strings = std::vector<std::string>;

TEST(SmartPaste, AddsTypesOnlyToScreenshotsWhenOn) {
  struct Case {
    Strings present;
    bool screenshot, enabled;
    Strings expected;
  };
  const Case cases[] = {
      {{"public.file-url"}, true, true, {"public.png", "net.daringfireball.markdown"}},
      {{"public.png", "public.file-url"}, true, true, {"net.daringfireball.markdown"}},
      {{"net.daringfireball.markdown", "public.png"}, true, true, {}},
      {{}, false, true, {}},
      {{}, true, false, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SmartPaste::addedTypes(c.present, c.screenshot, c.enabled), c.expected);
}

TEST(SmartPaste, BuildsMarkdownThatCannotBreakOut) {
  struct Case {
    const char* path;
    const char* alt;
    bool image;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/me/Shots/Shot 1.png", "Login form", true, "![Login form](file:///home/me/Shots/Shot%201.png)"},
      {"/home/me/Shots/a (copy).mov", "clip", false, "[clip](file:///home/me/Shots/a%20%28copy%29.mov)"},
      {"/home/me/x/../Shots/./b.png", "b", true, "![b](file:///home/me/Shots/b.png)"},
      {"/tmp/ü#?[x]<y>.png", "x", true, "![x](file:///tmp/%C3%BC%23%3F%5Bx%5D%3Cy%3E.png)"},
      {"/tmp/a\nb).png", "](evil) [x", true, "![\\](evil) \\[x](file:///tmp/a%0Ab%29.png)"},
      {"/tmp/c.png", "a\\b\n  over\tlines ", true, "![a\\\\b over lines](file:///tmp/c.png)"},
  };
  for (const auto& c : cases) EXPECT_EQ(SmartPaste::markdown(c.path, c.alt, c.image), c.expected) << c.path;
}

TEST(SmartPaste, ShortensAlternativeTextToWholeWords) {
  std::string words;
  while (words.size() < 300) words += "word" + std::to_string(words.size() % 10) + " ";
  words.resize(300);
  std::string twoHundred = words.substr(0, 200);
  std::string wholeWords = twoHundred.substr(0, twoHundred.rfind(' '));
  const std::string unbroken(300, 'x');
  std::string accented;
  for (int i = 0; i < 150; ++i) accented += "e\u0301 ";
  std::string accentedCut;
  for (int i = 0; i < 100; ++i) accentedCut += std::string(i ? " " : "") + "e\u0301";
  struct Case {
    const char* name;
    std::optional<std::string> recognized;
    std::string expected;
  };
  const Case cases[] = {
      {"several lines become one", "Error:\n  file not\tfound\n", "Error: file not found"},
      {"no text: the file name", "  \n ", "Shot 09.26"},
      {"absent text: the file name", std::nullopt, "Shot 09.26"},
      {"300 characters: last whole word", words, wholeWords + "\u2026"},
      {"no space in the first 200", unbroken, std::string(200, 'x') + "\u2026"},
      {"counted in characters", accented, accentedCut + "\u2026"},
      {"exactly 200", std::string(200, 'y'), std::string(200, 'y')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SmartPaste::altText(c.recognized, "/home/me/Shot 09.26.png"), c.expected) << c.name;
}

TEST(SmartPaste, ChoosesTheCaptureAndTheDelivery) {
  using P = std::optional<std::filesystem::path>;
  struct Case {
    P copied;
    bool unchanged;
    P newest, expected;
  };
  const Case cases[] = {
      {"/c.png", true, "/n.png", "/c.png"},
      {"/c.png", false, "/n.png", "/n.png"},
      {std::nullopt, true, "/n.png", "/n.png"},
      {std::nullopt, true, std::nullopt, std::nullopt},
      {"/c.png", false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SmartPaste::source(c.copied, c.unchanged, c.newest), c.expected);
  EXPECT_EQ(SmartPaste::delivery(true), SmartPaste::Delivery::pasteForYou);
  EXPECT_EQ(SmartPaste::delivery(false), SmartPaste::Delivery::copyOnly);
}

}  // namespace
}  // namespace pictrove
