/*
 * Drives two pieces of the editor's interface through real widgets: the Save As panel, from format
 * menu and name field to the written file, and the shortcut help, both as a table and as a popover
 * opened from its button. Widgets are looked up by object name or type, so renaming them breaks
 * the tests. A save is answered later than the confirming press, so savesAnswered must run before
 * the file is examined.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include "App/Editor/EditorHelp.h"
#include "App/Editor/EditorWindow.h"
#include "App/Editor/EditorWindows.h"
#include "Core/Annotation/EditorShortcut.h"
#include "tests/App/EditorSupport.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

TEST(EditorSavePanel, FormatMenuKeepsTheNameInStepAndConfirmingSaves) {
  AIControllerFixture services;
  ModelFixture& fx = services.fakes;
  EditorWindows windows(services.editorUses());
  fs::path file = fx.folder.path() / "in" / "Shot.png";
  fs::create_directories(file.parent_path());
  patternImage(60, 40).save(QString::fromStdString(file.string()));
  windows.open(patternImage(60, 40), 1, file, "Shot", std::nullopt);
  EditorWindowController& controller = *windows.controllers().front();
  drawMark(controller.session(), AnnotationTool::rectangle, {5, 5}, {50, 30});

  controller.perform(EditorCommand::saveAs);
  auto* panel = controller.window()->findChild<QFileDialog*>(QStringLiteral("SavePanel"));
  ASSERT_TRUE(panel);
  auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* menu = panel->findChild<QComboBox*>();
  // The dialog can hold other combo boxes, so the format menu is known by its three entries with
  // JPEG second.
  for (auto* combo : panel->findChildren<QComboBox*>())
    if (combo->count() == 3 && combo->itemText(1) == "JPEG") menu = combo;
  ASSERT_TRUE(name && menu);
  EXPECT_EQ(fs::path(panel->directory().absolutePath().toStdString()), file.parent_path());
  EXPECT_EQ(name->text(), "Shot.png");
  EXPECT_EQ(menu->currentText(), "PNG");

  menu->setCurrentIndex(1);
  EXPECT_EQ(name->text(), "Shot.jpg");
  EXPECT_EQ(panel->nameFilters(), QStringList{"JPEG (*.jpg *.jpeg)"});
  menu->setCurrentIndex(2);
  EXPECT_EQ(name->text(), "Shot.heic");
  // Back to JPEG, so that the format agrees with the name typed next.
  menu->setCurrentIndex(1);

  name->setText("Other.jpg");
  // QFileDialog makes accept() protected, while QDialog has it public. The cast only gets past
  // that; the call is virtual and still runs the file dialog's version.
  static_cast<QDialog*>(panel)->accept();
  QApplication::processEvents();
  savesAnswered(controller.session());
  fs::path other = file.parent_path() / "Other.jpg";
  ASSERT_TRUE(fs::exists(other));
  // A JPEG starts with these two bytes, so the format is proved by content and not by the
  // extension alone.
  EXPECT_EQ(fileBytes(other).left(2), QByteArray("\xFF\xD8"));
  EXPECT_EQ(controller.session().fileURL(), other);
  EXPECT_FALSE(controller.session().hasUnsavedChanges());
  EXPECT_TRUE(controller.window()->isVisible());  // Save As never closes

  // A plain save now writes into the new file.
  drawMark(controller.session(), AnnotationTool::arrow, {55, 35}, {10, 10});
  fs::file_time_type written = fs::last_write_time(other);
  auto size = fs::file_size(other);
  controller.perform(EditorCommand::save);
  savesAnswered(controller.session());
  // Either sign will do: on a coarse file clock two quick saves could carry the same time.
  EXPECT_TRUE(fs::last_write_time(other) != written || fs::file_size(other) != size);
  EXPECT_EQ(ModelFixture::files(file.parent_path()).size(), 2u);
}

TEST(EditorHelp, ListsEveryShortcutAndToggles) {
  EditorHelpView view;
  auto* grid = view.findChild<QGridLayout*>();
  ASSERT_TRUE(grid);
  // Adding or removing a shortcut means changing this number; the loop then checks that rows
  // follow the order of allCases.
  EXPECT_EQ(grid->rowCount(), 14);
  int row = 0;
  for (EditorShortcut shortcut : allCases<EditorShortcut>()) {
    auto* keysLabel = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
    auto* titleLabel = qobject_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget());
    ASSERT_TRUE(keysLabel && titleLabel);
    EXPECT_EQ(keysLabel->text().toStdString(), keys(shortcut));
    EXPECT_EQ(titleLabel->text().toStdString(), title(shortcut));
    ++row;
  }
  view.adjustSize();
  EXPECT_EQ(view.width(), EditorHelpView::fixedWidth);

  QWidget host;
  auto* button = new EditorHelpButton(&host);
  host.show();
  EXPECT_EQ(button->toolTip(), "Keyboard shortcuts");
  button->click();
  EXPECT_TRUE(button->showing());
  // Closing the popover directly must also reset the button's state, or the next click would close
  // instead of open.
  button->popover()->close();  // as a click outside does
  EXPECT_FALSE(button->showing());
  button->click();
  EXPECT_TRUE(button->showing());
  button->click();
  EXPECT_FALSE(button->showing());

  // A button at the screen's right end still opens the whole panel on it.
  const QRect area = host.screen()->availableGeometry();
  // The button's left edge lands about 32 pixels from the screen's right end, so a wider popover
  // lined up with it would run off.
  host.setGeometry(area.right() - 40, area.top() + 40, 40, 40);
  button->setGeometry(8, 8, 24, 24);
  QCoreApplication::processEvents();
  button->click();
  ASSERT_TRUE(button->showing());
  EXPECT_TRUE(area.contains(button->popover()->geometry())) << button->popover()->x() << " in " << area.width();
  button->popover()->close();
}

}  // namespace
}  // namespace pictrove
