// Windows with a default button and the alerts: Return presses the default
// whichever button has the focus (some desktops' styles have it press the
// focused one), and an alert is transient for the window of ours the person
// used last, else the window standing in for the tray, so the desktop keeps
// it above them. Alerts still up end with the alerts that put them up.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "App/Shell/QtAlerts.h"
#include "App/Shell/ReturnPressesDefault.h"
#include "App/Shell/StatusWindow.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {
namespace {

QMessageBox* shownAlert() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) return box;
  return nullptr;
}

class ReturnKey : public ::testing::Test {
 protected:
  ReturnKey() { qApp->installEventFilter(&filter); }
  ~ReturnKey() override { qApp->removeEventFilter(&filter); }
  ReturnPressesDefault filter;
};

TEST_F(ReturnKey, PressesTheDefaultButtonWhicheverButtonHasTheFocus) {
  // A window like the welcome: "Later" first, the default last, and a field.
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* field = new QLineEdit;
  auto* later = new QPushButton("Later");
  auto* allow = new QPushButton("Allow");
  allow->setDefault(true);
  for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(later), static_cast<QWidget*>(allow)})
    column->addWidget(w);
  int allowed = 0, postponed = 0, entered = 0;
  QObject::connect(allow, &QPushButton::clicked, [&] { ++allowed; });
  QObject::connect(later, &QPushButton::clicked, [&] { ++postponed; });
  QObject::connect(field, &QLineEdit::returnPressed, [&] { ++entered; });
  window.show();

  struct Case {
    const char* name;
    QWidget* focus;
    int allowed, postponed, entered;
  } cases[] = {
      {"focus on Later", later, 1, 0, 0},
      {"focus on the default", allow, 1, 0, 0},
      // The field hears its Return, then passes it on to the window.
      {"focus in a text field", field, 1, 0, 1},
  };
  for (const Case& c : cases) {
    allowed = postponed = entered = 0;
    c.focus->setFocus();
    QTest::keyClick(c.focus, Qt::Key_Return);
    EXPECT_EQ(allowed, c.allowed) << c.name;
    EXPECT_EQ(postponed, c.postponed) << c.name;
    EXPECT_EQ(entered, c.entered) << c.name;
  }
  // Space still presses the focused button; Shift+Return is no Return.
  allowed = postponed = 0;
  later->setFocus();
  QTest::keyClick(later, Qt::Key_Space);
  QTest::keyClick(later, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(postponed, 1);
  EXPECT_EQ(allowed, 0);
}

TEST_F(ReturnKey, AnAlertsReturnIsItsDefaultEvenWithCancelFocused) {
  QtAlerts alerts;
  int done = 0;
  alerts.offer("Turn it on?", "It needs a setting.", "Open Settings", [&] { ++done; });
  QMessageBox* box = shownAlert();
  ASSERT_NE(box, nullptr);
  QAbstractButton* cancel = box->button(QMessageBox::Cancel);
  ASSERT_NE(cancel, nullptr);
  cancel->setFocus();
  QTest::keyClick(cancel, Qt::Key_Return);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(box->isVisible());
}

// What the alert is transient for: the active window, else the last one of
// ours that was, else the tray's stand-in; none with nothing of ours shown.
TEST(Alerts, StandOnTheWindowOfOursUsedLast) {
  ModelFixture f;
  QtAlerts alerts;
  auto parentOfShownAlert = [&] {
    alerts.show("Pictrove couldn't finish that", "Sentence " + std::to_string(std::rand()));
    QMessageBox* box = shownAlert();
    QWindow* parent = box != nullptr && box->windowHandle() != nullptr ? box->windowHandle()->transientParent() : nullptr;
    if (box != nullptr) box->close();
    QApplication::processEvents();
    return parent;
  };

  EXPECT_EQ(parentOfShownAlert(), nullptr);

  StatusWindow tray(f.model().statusMenu(), [&f] { return f.model().now(); });
  tray.present();
  QWidget editor;
  editor.setWindowTitle("Editor");
  editor.show();
  editor.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
  EXPECT_EQ(parentOfShownAlert(), editor.windowHandle());

  // Nothing of ours active now: still the editor the person used last.
  QWidget other;
  other.setWindowFlag(Qt::WindowTransparentForInput);
  other.show();
  other.activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(parentOfShownAlert(), editor.windowHandle());

  editor.hide();
  QApplication::processEvents();
  EXPECT_EQ(parentOfShownAlert(), tray.windowHandle());
}

// Nothing of ours shows, so each alert is a window of its own, which the
// application's end would otherwise destroy while it is still on screen.
TEST(Alerts, StillUpEndWithTheirOwner) {
  struct Case {
    const char* name;
    std::function<void(QtAlerts&)> putUp;
  } cases[] = {
      {"an alert", [](QtAlerts& a) { a.show("Pictrove couldn't finish that", "The portal stopped."); }},
      {"an offer", [](QtAlerts& a) { a.offer("Turn it on?", "It needs a setting.", "Open Settings", [] {}); }},
  };
  for (const Case& c : cases) {
    QPointer<QMessageBox> box;
    {
      QtAlerts alerts;
      c.putUp(alerts);
      box = shownAlert();
      ASSERT_NE(box, nullptr) << c.name;
      EXPECT_EQ(box->parentWidget(), nullptr) << c.name;
    }
    EXPECT_TRUE(box.isNull()) << c.name << " outlived its owner";
  }
}

}  // namespace
}  // namespace pictrove
