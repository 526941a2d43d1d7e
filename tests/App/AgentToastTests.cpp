#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include "App/SendToAgent/AgentToast.h"

namespace pictrove {
namespace {

QString shownText(const AgentToast& notices) {
  QWidget* toast = notices.current();
  if (!toast || !toast->isVisible()) return {};
  return toast->findChild<QLabel*>(QStringLiteral("ToastText"))->text();
}

TEST(AgentToast, ANewNoticeReplacesTheOldOneAndKeepsItsOwnTime) {
  AgentToast notices;
  notices.show(QStringLiteral("Copied"), QStringLiteral("checkmark.circle"), 0.3);
  QPointer<QWidget> first = notices.current();
  ASSERT_TRUE(first && first->isVisible());
  QTest::qWait(150);
  notices.show(QStringLiteral("Sent to Claude Code"), QStringLiteral("paperplane"), 0.6);
  EXPECT_TRUE(!first || !first->isVisible());
  // Past the first notice's end: its timer must not take the second away.
  QTest::qWait(300);
  EXPECT_EQ(shownText(notices), "Sent to Claude Code");
  QTRY_VERIFY_WITH_TIMEOUT(notices.current() == nullptr, 2000);
  EXPECT_TRUE(first.isNull());
}

TEST(AgentToast, SitsAboveTheBottomOfTheScreenAndLetsClicksThrough) {
  AgentToast notices;
  notices.show(QStringLiteral("Saved"), QStringLiteral("checkmark.circle"), 5);
  QWidget* toast = notices.current();
  ASSERT_NE(toast, nullptr);
  QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
  QRect frame = toast->geometry();
  EXPECT_EQ(frame.bottom() + 1, visible.bottom() + 1 - 48);
  EXPECT_LE(std::abs(frame.center().x() - visible.center().x()), 1);
  EXPECT_TRUE(toast->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(toast->windowFlags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_FALSE(toast->isActiveWindow());
  toast->close();
}

TEST(AgentToast, LongTextIsCutAfterTheThirdLine) {
  AgentToast notices;
  QString word = QStringLiteral("screenshot ");
  notices.show(word.repeated(80).trimmed(), QStringLiteral("paperplane"), 5);
  QString text = shownText(notices);
  EXPECT_EQ(text.count(QLatin1Char('\n')), 2);
  EXPECT_TRUE(text.endsWith(QChar(0x2026)));
  EXPECT_LE(notices.current()->width(), 420 + 2 * (16 + 8) + 2);
  notices.current()->close();

  notices.show(QStringLiteral("x").repeated(400), QStringLiteral("paperplane"), 5);
  EXPECT_LE(notices.current()->width(), 420 + 2 * (16 + 8) + 2);
  notices.current()->close();
}

// Words just past one line's room make two even lines, never a lone word on
// the second.
TEST(AgentToast, AWrappedNoticeHasEvenLines) {
  AgentToast notices;
  QFont font = QApplication::font();
  font.setWeight(QFont::Medium);
  QFontMetrics metrics(font);
  // Grows a word at a time until it needs a second line in the widest toast.
  QString text = QStringLiteral("Copied");
  for (int i = 0; metrics.horizontalAdvance(text) <= 420 - 16 - 6; ++i) text += QStringLiteral(" word%1").arg(i);
  notices.show(text, QStringLiteral("doc.on.clipboard"), 5);
  QStringList lines = shownText(notices).split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2) << shownText(notices).toStdString();
  EXPECT_GT(lines[1].count(QLatin1Char(' ')), 1) << "a lone word on the second line: " << lines[1].toStdString();
  EXPECT_LT(std::abs(metrics.horizontalAdvance(lines[0]) - metrics.horizontalAdvance(lines[1])),
            metrics.horizontalAdvance(lines[0]) / 2);
  notices.current()->close();
}

// A notice still up when its owner goes, as at the quit, goes with it: its
// button reaches into what the owner's services were.
TEST(AgentToast, TheNoticeOnScreenGoesWithItsOwner) {
  QPointer<QWidget> shown;
  {
    AgentToast notices;
    notices.show(QStringLiteral("Saved"), QStringLiteral("checkmark.circle"), 30,
                 {QStringLiteral("Show in Folder"), [] { ADD_FAILURE() << "the button ran"; }});
    shown = notices.current();
    ASSERT_TRUE(shown && shown->isVisible());
  }
  EXPECT_TRUE(shown.isNull());
}

}  // namespace
}  // namespace pictrove
