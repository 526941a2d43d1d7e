// What the clipboard offers on Wayland (data-control, Mutter's focused
// selection) for what the writer copied, and what a reader asking for each
// type gets: plain text under the older names programs still ask for
// (wl-paste, XWayland's programs), files as their address list, nothing for
// a type not offered.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

#include "Platform/Wayland/SelectionOffer.h"

namespace pictrove {
namespace {

TEST(SelectionOffer, EachTypeOfferedGivesItsBytes) {
  QMimeData text;
  text.setText(QStringLiteral("900 \u00D7 12"));
  QMimeData picture;
  picture.setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
  QMimeData shot;
  shot.setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
  shot.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/ana/Shots/Screenshot 1.png"))});
  struct Case {
    const char* name;
    const QMimeData& data;
    QString type;
    std::optional<QByteArray> bytes;
  } cases[] = {
      {"text by its own name", text, QStringLiteral("text/plain"), QByteArray("900 \xC3\x97 12")},
      {"text as UTF-8", text, QStringLiteral("text/plain;charset=utf-8"), QByteArray("900 \xC3\x97 12")},
      {"text by its X11 name", text, QStringLiteral("UTF8_STRING"), QByteArray("900 \xC3\x97 12")},
      {"text from a copy without any", picture, QStringLiteral("UTF8_STRING"), std::nullopt},
      {"the picture", shot, QStringLiteral("image/png"), QByteArray("\x89PNG", 4)},
      {"the file", shot, QStringLiteral("text/uri-list"),
       QByteArray("file:///home/ana/Shots/Screenshot%201.png\r\n")},
      {"a type not offered", shot, QStringLiteral("image/jpeg"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SelectionOffer::bytes(c.data, c.type), c.bytes);
    EXPECT_EQ(SelectionOffer::types(c.data).contains(c.type), c.bytes.has_value());
  }
}

}  // namespace
}  // namespace pictrove
