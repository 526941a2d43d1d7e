#pragma once
// The bar across the top of an editor window: the tools, the style of the
// current tool (or, while cropping, the crop controls) and the outputs. It
// changes the session's annotation editor itself for tools, styles and the
// crop, and sends everything else to the window as an `EditorCommand`.
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "App/Editor/DragFile.h"
#include "App/Editor/EditorCommand.h"
#include "Core/Annotation/AnnotationTool.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QMenu;
class QMimeData;
class QToolButton;

namespace pictrove {

class EditorHelpButton;
class EditorSession;
struct EditorHooks;

// Makes the file off the GUI thread and answers on it; nothing on failure.
using MakeDragFile = std::function<void(std::function<void(std::optional<DragFile>)> made)>;

// The handle that drags a file of the rendered image into another program.
// A press that moves has the file made; the drag starts once it is written,
// if the button is still down, so the drop target never waits on us. One
// press starts at most one drag; the file's folder goes once it ends.
class DragOutView final : public QWidget {
  Q_OBJECT
 public:
  DragOutView(MakeDragFile makeFile, QWidget* parent = nullptr);

  MakeDragFile makeFile;
  // Runs the drag and returns when it ends; tests replace it.
  std::function<void(QMimeData* data, const QPixmap& image)> runDrag;
  std::function<void(const std::filesystem::path& file)> onDragEnded;

  bool dragStarted() const { return dragStarted_; }
  // 192-pixel thumbnails shown at most 96 points on their longer side.
  static QSize dragImageSize(QSize thumbnail);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void made(std::optional<DragFile> file);

  bool dragStarted_ = false;
  bool held_ = false;
  bool making_ = false;
};

class EditorToolbar final : public QWidget {
  Q_OBJECT
 public:
  static const std::array<const char*, 4> widthTitles;

  EditorToolbar(EditorSession& session, std::function<void(EditorCommand)> perform, MakeDragFile makeDragFile,
                const EditorHooks& hooks, QWidget* parent = nullptr);

  // Shows the session's current tool, style, selection and undo state.
  void refresh();

  QAbstractButton* toolButton(AnnotationTool tool) const;
  QWidget* styleControls() const { return styleControls_; }
  QWidget* cropControls() const { return cropControls_; }
  QToolButton* fillToggle() const { return fill_; }
  QWidget* redactionStylePicker() const { return redactionStyle_; }
  QLabel* cropSizeText() const { return cropSize_; }
  QToolButton* undoButton() const { return undo_; }
  QToolButton* redoButton() const { return redo_; }
  DragOutView* dragOut() const { return dragOut_; }
  EditorHelpButton* helpButton() const { return help_; }
  // Holds the controls the bar has no room for; shown only then.
  QToolButton* overflowButton() const { return more_; }
  QMenu* overflowMenu() const;

  // The bar's width with the widest controls any tool shows (the style
  // controls with both of their extras, or the crop controls): below it the
  // outputs fold as if those were shown, so picking a tool never moves them.
  int widestToolWidth() const { return widestToolWidth_; }

  // Room for the tools and the overflow button; the rest folds away.
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // A change to the editor made here, then the focus back on the canvas.
  void change(const std::function<void(class AnnotationEditor&)>& edit);
  QToolButton* commandButton(const QString& text, std::string_view symbol, const QString& help, EditorCommand command);
  // What the editor's state shows; the room decides what else folds away.
  void setShown(QWidget* widget, bool shown);
  // Shows what the state shows, then folds controls from the end of the bar
  // into the overflow menu until the row fits.
  void fitToWidth();
  void fitOnce();
  int neededWidth();
  // Measures `widestToolWidth` with the outputs shown.
  int measureWidestToolWidth();
  void fillOverflowMenu();

  EditorSession& session_;
  std::function<void(EditorCommand)> perform_;
  QButtonGroup* tools_ = nullptr;
  QWidget* styleControls_ = nullptr;
  QWidget* cropControls_ = nullptr;
  std::array<QToolButton*, 8> swatches_{};
  QToolButton* width_ = nullptr;
  QToolButton* fill_ = nullptr;
  QWidget* redactionStyle_ = nullptr;
  QToolButton* pixelate_ = nullptr;
  QToolButton* blur_ = nullptr;
  QLabel* cropSize_ = nullptr;
  QToolButton* undo_ = nullptr;
  QToolButton* redo_ = nullptr;
  DragOutView* dragOut_ = nullptr;
  EditorHelpButton* help_ = nullptr;
  QToolButton* more_ = nullptr;
  std::vector<QWidget*> groups_;
  int widestToolWidth_ = 0;
  // Folded first to last; the tools come last.
  std::vector<QWidget*> foldOrder_;
  std::vector<QWidget*> folded_;
  std::vector<QWidget*> hiddenByState_;
  bool fitting_ = false;
  bool refit_ = false;
};

}  // namespace pictrove
