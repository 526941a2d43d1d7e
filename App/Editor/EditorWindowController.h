#pragma once
// One editor window: builds the toolbar, the canvas in its scroll area, sizes
// and zooms them, runs the editor's commands and asks before a window with
// unsaved annotations closes.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include "App/Editor/EditorCommand.h"
#include "App/Editor/EditorHooks.h"
#include "Core/Base/Geometry.h"

class QMessageBox;
class QScrollArea;

namespace pictrove {

class EditorCanvasView;
class EditorSession;
class EditorToolbar;
class EditorWindow;

class EditorWindowController final : public QObject {
  Q_OBJECT
 public:
  static constexpr double minimumMagnification = 0.05;
  static constexpr double maximumMagnification = 8;

  EditorWindowController(std::unique_ptr<EditorSession> session, EditorHooks hooks);
  ~EditorWindowController() override;

  EditorSession& session() const { return *session_; }
  EditorWindow* window() const { return window_.get(); }
  EditorCanvasView& canvas() const { return *canvas_; }
  EditorToolbar& toolbar() const { return *toolbar_; }
  QScrollArea& scrollView() const { return *scrollView_; }
  bool fitsWindow() const { return fitsWindow_; }

  // Run when the window closes; set by the registry.
  std::function<void()> onClose;

  // Sizes, shows and focuses the window.
  void present();
  void perform(EditorCommand command);

  // The window's content size for a canvas (pixels) on a screen's visible
  // frame; the toolbar folds what it has no room for.
  static QSize contentSize(Size canvas, QSize visibleFrame);
  // The magnification that fits the canvas into the scroll area, never above
  // 1; none for a degenerate size.
  static std::optional<double> fitMagnification(Size canvas, QSize scroll);
  static double clampedMagnification(double m);

  bool windowShouldClose();
  void windowWillClose();
  // Closes the window for the quit, asking first as a close does; `answered`
  // hears whether it closed (false: the person kept it, or its save failed).
  void closeBeforeQuit(std::function<void(bool closed)> answered);
  // Whether closing asks first: unsaved marks, and the asking not turned off.
  bool asksBeforeClosing() const;

 private:
  void buildContent();
  void editorChanged();
  void zoomToFit();
  void zoom(double factor);
  // Saves; `saved` gets the file written, or nothing once the error is shown.
  void runSave(std::function<void(std::optional<std::filesystem::path>)> saved);
  void showSavePanel();
  void showError(const QString& message);
  void closeWithoutAsking();
  void askBeforeClosing();

  std::unique_ptr<EditorSession> session_;
  EditorHooks hooks_;
  std::unique_ptr<EditorWindow> window_;
  EditorCanvasView* canvas_ = nullptr;
  EditorToolbar* toolbar_ = nullptr;
  QScrollArea* scrollView_ = nullptr;
  bool fitsWindow_ = true;
  bool closing_ = false;
  QPointer<QMessageBox> prompt_;
  // Who waits for the open question's answer: the quit.
  std::vector<std::function<void(bool closed)>> closeAnswers_;
};

}  // namespace pictrove
