#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include "App/AI/AnswerPanel.h"
#include "App/AI/AnswerSession.h"
#include "Platform/Fake/FakeClipboardWriter.h"

namespace pictrove {
namespace {

// A session whose answer is what the test's stream brings.
class StreamedSession final : public AnswerSession {
 public:
  sibra::AIStream* start() {
    auto stream = std::make_unique<sibra::AIStream>(std::make_shared<sibra::Cancellation>());
    sibra::AIStream* s = stream.get();
    read(begin(), std::move(stream));
    return s;
  }
};

// However the answer comes (pieces of a few characters, one huge piece, no
// space to cut at, characters of two halves), the area lays it out in
// paragraphs of at most `longestParagraph`, cut at spaces where it can and
// never inside a character, and shows it whole: only the cuts are added.
TEST(AnswerPanel, ALongAnswerIsLaidOutInShortParagraphsAndShownWhole) {
  auto repeated = [](const std::string& unit, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += unit;
    return out;
  };
  struct Case {
    const char* name;
    std::string answer;
    std::size_t pieceBytes;
  } cases[] = {
      {"words in small pieces", repeated("lorem ipsum ", 20'000), 7},
      {"one huge piece", repeated("word ", 200 * 1024), 200 * 1024},
      {"no space at all", repeated("x", 20'000), 3'000},
      {"characters of two halves", "x" + repeated("\xF0\x9F\x98\x80", 40'000), 4'000},
      {"short lines", repeated("a line\n", 7'000) + "last", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamedSession session;
    FakeClipboardWriter clipboard;
    AnswerPanel panel(session, clipboard, {[] { return QStringLiteral("Nothing yet."); }, {}, "Ask", [] { return true; },
                                           [] {}, false});
    sibra::AIStream* stream = session.start();
    for (std::size_t at = 0; at < c.answer.size();) {
      // Pieces are whole characters, as the feed hands them on.
      std::size_t end = std::min(c.answer.size(), at + c.pieceBytes);
      while (end < c.answer.size() && (static_cast<unsigned char>(c.answer[end]) & 0xC0) == 0x80) ++end;
      stream->feed()->add(std::string_view(c.answer).substr(at, end - at));
      stream->take();
      QTest::qWait(1);
      at = end;
    }
    // The end shows the rest at once.
    stream->finish(std::nullopt);
    ASSERT_FALSE(session.isBusy());
    const QString expected = QString::fromStdString(c.answer);
    QPlainTextEdit& area = *panel.answerArea();

    QString shown;
    for (QTextBlock block = area.document()->begin(); block.isValid(); block = block.next()) {
      const QString text = block.text();
      EXPECT_LE(text.size(), AnswerPanel::longestParagraph);
      if (!text.isEmpty()) {
        ASSERT_FALSE(text.front().isLowSurrogate()) << "a character cut in two";
      }
      shown += text;
      if (block.next().isValid() && expected[shown.size()] == QLatin1Char('\n')) shown += QLatin1Char('\n');
    }
    EXPECT_EQ(shown, expected);
  }
}

}  // namespace
}  // namespace pictrove
