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

QString shownText() {
  QWidget* toast = AgentToast::current();
  if (!toast || !toast->isVisible()) return {};
  return toast->findChild<QLabel*>(QStringLiteral("ToastText"))->text();
}

TEST(AgentToast, ANewNoticeReplacesTheOldOneAndKeepsItsOwnTime) {
  AgentToast::show(QStringLiteral("Copied"), QStringLiteral("checkmark.circle"), 0.3);
  QPointer<QWidget> first = AgentToast::current();
  ASSERT_TRUE(first && first->isVisible());
  QTest::qWait(150);
  AgentToast::show(QStringLiteral("Sent to Claude Code"), QStringLiteral("paperplane"), 0.6);
  EXPECT_TRUE(!first || !first->isVisible());
  // Past the first notice's end: its timer must not take the second away.
  QTest::qWait(300);
  EXPECT_EQ(shownText(), "Sent to Claude Code");
  QTRY_VERIFY_WITH_TIMEOUT(AgentToast::current() == nullptr, 2000);
  EXPECT_TRUE(first.isNull());
}

TEST(AgentToast, SitsAboveTheBottomOfTheScreenAndLetsClicksThrough) {
  AgentToast::show(QStringLiteral("Saved"), QStringLiteral("checkmark.circle"), 5);
  QWidget* toast = AgentToast::current();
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
  QString word = QStringLiteral("screenshot ");
  AgentToast::show(word.repeated(80).trimmed(), QStringLiteral("paperplane"), 5);
  QString text = shownText();
  EXPECT_EQ(text.count(QLatin1Char('\n')), 2);
  EXPECT_TRUE(text.endsWith(QChar(0x2026)));
  EXPECT_LE(AgentToast::current()->width(), 420 + 2 * (16 + 8) + 2);
  AgentToast::current()->close();

  AgentToast::show(QStringLiteral("x").repeated(400), QStringLiteral("paperplane"), 5);
  EXPECT_LE(AgentToast::current()->width(), 420 + 2 * (16 + 8) + 2);
  AgentToast::current()->close();
}

// Words just past one line's room make two even lines, never a lone word on
// the second.
TEST(AgentToast, AWrappedNoticeHasEvenLines) {
  QFont font = QApplication::font();
  font.setWeight(QFont::Medium);
  QFontMetrics metrics(font);
  // Grows a word at a time until it needs a second line in the widest toast.
  QString text = QStringLiteral("Copied");
  for (int i = 0; metrics.horizontalAdvance(text) <= 420 - 16 - 6; ++i) text += QStringLiteral(" word%1").arg(i);
  AgentToast::show(text, QStringLiteral("doc.on.clipboard"), 5);
  QStringList lines = shownText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2) << shownText().toStdString();
  EXPECT_GT(lines[1].count(QLatin1Char(' ')), 1) << "a lone word on the second line: " << lines[1].toStdString();
  EXPECT_LT(std::abs(metrics.horizontalAdvance(lines[0]) - metrics.horizontalAdvance(lines[1])),
            metrics.horizontalAdvance(lines[0]) / 2);
  AgentToast::current()->close();
}

}  // namespace
}  // namespace pictrove
