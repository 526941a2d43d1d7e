// Esc and Ctrl+W close every window that holds no document and asks no
// question, as its close button does: each window of the catalogue, made
// active, gets both keys, and a close is asked for each. (The close itself
// is held back, so the walk goes on with the window as it was.)
#include <gtest/gtest.h>

#include <set>

#include <QCloseEvent>
#include <QTest>

#include "tests/App/WindowCatalog.h"

namespace pictrove {
namespace {

// Counts the closes asked of a window and keeps it open.
class CloseCounter final : public QObject {
 public:
  int asked = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Close) return false;
    ++asked;
    event->ignore();
    return true;
  }
};

TEST(CloseKeys, EscAndCtrlWCloseEveryWindowThatAsksNothing) {
  // Those the keys are not for, each with why.
  const std::set<QString> others = {
      // Menus close on Esc by themselves.
      "tray-menu", "tray-menu-with-capture", "quick-access-gif-menu", "editor-overflow-menu",
      // Panels whose Esc is their own: it cancels a pick or puts the panel away.
      "palette", "palette-disabled-chosen", "palette-explained-rows", "color-picker", "shortcut-sheet", "capture-bar", "trim", "export",
      // Questions: Esc answers them the way they say.
      "agent-approval", "update-found", "update-up-to-date", "update-failed", "compress-size",
      // Notices that never take the keyboard.
      "agent-indicator", "toast", "agent-toast", "agent-toast-two-lines", "camera-bubble",
  };
  ModelFixture fx;
  std::set<QString> seen, closing;
  WindowCatalog(fx, [&](const QString& name, QWidget& window) {
    seen.insert(name);
    // The editor holds a document: closing it may ask to save it, and its
    // panels (help, Save As) are its own. The area picker's Esc cancels the
    // pick; a card never takes the keyboard.
    if (others.count(name) || name.startsWith(QStringLiteral("editor-")) ||
        name.startsWith(QStringLiteral("area-picker")) || name.startsWith(QStringLiteral("quick-access-")))
      return;
    SCOPED_TRACE(name.toStdString());
    closing.insert(name);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    CloseCounter counter;
    window.installEventFilter(&counter);
    QWidget* focus = QApplication::focusWidget() != nullptr && QApplication::focusWidget()->window() == &window
                         ? QApplication::focusWidget()
                         : &window;
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_EQ(counter.asked, 1) << "Esc didn't close it";
    QTest::keyClick(focus, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(counter.asked, 2) << "Ctrl+W didn't close it";
    window.removeEventFilter(&counter);
  }).walk();
  // The windows the report named are among them.
  for (const char* named : {"history", "settings-general", "ask-ai", "explain-error", "status", "other-computers"})
    EXPECT_TRUE(closing.count(QString::fromLatin1(named))) << named;
  for (const QString& other : others)
    if (!seen.count(other)) ADD_FAILURE() << other.toStdString() << " is no longer a window of the catalogue";
}

}  // namespace
}  // namespace pictrove
