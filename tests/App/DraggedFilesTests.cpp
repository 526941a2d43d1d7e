// The files another program's drag names, read through the desktop's drop
// reader: known once read, handed to a drop that came before, and never to
// a drop whose read failed or whose drag was followed by another.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "App/Shell/ClipboardContents.h"
#include "App/Shell/DraggedFiles.h"
#include "Platform/Fake/FakeDropReader.h"

namespace pictrove {
namespace {

using Failure = ClipboardReader::Failure;
using Files = DraggedFiles::Files;

// A drag of another program's, as Qt describes it: its types only.
struct Drag {
  Drag() { data.setUrls({QUrl("file:///whatever-qt-says")}); }
  QMimeData data;
  QDragEnterEvent event{QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier};
};

TEST(DraggedFiles, TheSourcesListIsReadAndADropWaitsForIt) {
  struct Case {
    const char* name;
    std::optional<QByteArray> list;  // none: the read fails
    std::optional<Failure> failure;
    std::optional<Files> files;
  };
  const Case cases[] = {
      {"local files only, in order", "file:///home/me/a%20b.png\r\n# a comment\r\nhttps://example.com/c.png\r\nfile:///d.txt\n",
       std::nullopt, Files{"/home/me/a b.png", "/d.txt"}},
      {"a list too long", QByteArray(ClipboardContents::largestList + 1, '#'), std::nullopt, std::nullopt},
      {"a silent source", std::nullopt, Failure::noAnswer, std::nullopt},
      {"another drag began", std::nullopt, Failure::changed, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDropReader reader;
    if (c.list) reader.source.offer = {{{"text/uri-list", *c.list}}};
    reader.source.failure = c.failure;
    reader.source.hold();
    DraggedFiles drags(reader);
    int told = 0;
    drags.read = [&] { ++told; };
    Drag drag;
    drags.entered(drag.event);
    EXPECT_TRUE(drags.reading());
    std::vector<Files> dropped;
    drags.dropped([&](const Files& files) { dropped.push_back(files); });
    QTest::qWait(20);
    EXPECT_TRUE(dropped.empty()) << "handed on before it was read";
    reader.source.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return told == 1; }, 5000));
    EXPECT_EQ(drags.files(), c.files);
    EXPECT_EQ(drags.failed(), !c.files);
    EXPECT_EQ(dropped, c.files ? std::vector<Files>{*c.files} : std::vector<Files>{});
    // A drop after the read has the files at once.
    dropped.clear();
    drags.dropped([&](const Files& files) { dropped.push_back(files); });
    EXPECT_EQ(dropped.size(), c.files ? 1u : 0u);
  }
}

TEST(DraggedFiles, ANewDragEndsTheReadAndDropOfTheOneBefore) {
  FakeDropReader reader;
  reader.source.offer = {{{"text/uri-list", "file:///first.png\r\n"}}};
  reader.source.hold();
  DraggedFiles drags(reader);
  std::vector<Files> dropped;
  Drag first;
  drags.entered(first.event);
  drags.dropped([&](const Files& files) { dropped.push_back(files); });
  reader.source.offer = {{{"text/uri-list", "file:///second.png\r\n"}}};
  Drag second;
  drags.entered(second.event);
  reader.source.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return drags.files().has_value(); }, 5000));
  EXPECT_EQ(*drags.files(), Files{"/second.png"});
  QTest::qWait(50);
  EXPECT_TRUE(dropped.empty()) << "the first drag's drop was handed the second's files";

  // Another drag the reader tells of, seen by Qt as a move of the one
  // before (its source vanished mid-way), is read anew.
  reader.source.offer = {{{"text/uri-list", "file:///third.png\r\n"}}};
  drags.moved(second.event);
  EXPECT_EQ(*drags.files(), Files{"/second.png"}) << "read again while the drag is the same";
  ++reader.drags;
  drags.moved(second.event);
  EXPECT_TRUE(drags.reading());
  ASSERT_TRUE(QTest::qWaitFor([&] { return drags.files().has_value(); }, 5000));
  EXPECT_EQ(*drags.files(), Files{"/third.png"});

  // A drag that names no URL at all is known at once to name nothing, and
  // its source isn't asked.
  const int asked = reader.source.byteAsks;
  QMimeData text;
  text.setText("just words");
  QDragEnterEvent words(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  drags.entered(words);
  ASSERT_TRUE(drags.files());
  EXPECT_TRUE(drags.files()->empty());
  EXPECT_EQ(reader.source.byteAsks, asked);
}

}  // namespace
}  // namespace pictrove
