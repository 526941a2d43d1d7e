#pragma once
// The middle of an editor window: draws the image with its annotations, the
// selection and the crop frame, maps widget positions to image pixels and
// turns presses, drags and keys into operations of the session's annotation
// editor. Texts are typed in place in a field laid over the image.
//
// Zooming is the window's business: it sets the magnification, and the canvas
// sizes itself to its view points times that. Overlays are drawn in screen
// pixels, so they keep their size at every zoom.
#include <functional>
#include <optional>

#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include "Core/Annotation/AnnotationDocument.h"
#include "Core/Annotation/AnnotationTool.h"
#include "Core/Base/Geometry.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

class EditorSession;

class EditorCanvasView final : public QWidget {
  Q_OBJECT

 public:
  // The on-screen sizes of the hit tolerance and the overlays, in screen pixels.
  static constexpr double hitTolerance = 6;

  explicit EditorCanvasView(EditorSession& session, QWidget* parent = nullptr);
  ~EditorCanvasView() override;

  // The shown part of the image in view points (pixels divided by the scale).
  Size canvasSize() const;
  double magnification() const { return magnification_; }
  // Resizes the canvas to its view points times `m`.
  void setMagnification(double m);

  // A widget position to image pixels, and back.
  Point pixel(QPointF position) const;
  QPointF widgetPoint(Point pixel) const;
  // The hit tolerance in image pixels at the current magnification.
  double tolerance() const;

  // Brings the canvas up to date after any change of the session.
  void refresh();
  // Ends in-place typing and stores the text; nothing when no field is open.
  void commitTextEditing();
  bool isEditingText() const { return textField_ != nullptr; }
  QPlainTextEdit* textField() const { return textField_; }

  // Called after the canvas changed its size in view points.
  std::function<void()> onCanvasSizeChange;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Preview {
    AnnotationDocument document;
    QImage image;
  };
  struct EditingText {
    std::optional<Uuid> id;
    Point origin;
  };

  void press(QMouseEvent* event, bool doubleClick);
  std::optional<QImage> previewImage();
  void drawSelection(QPainter& painter);
  void drawCrop(QPainter& painter);
  static void drawHandle(QPainter& painter, QPointF at);
  void beginTextEditing(const Uuid& id);
  void beginTextEditing(Point p);
  void startTextField(const std::string& string, Point origin, const std::optional<Uuid>& id);
  void layoutTextField();
  void styleTextField();
  void updateCursor();
  void resizeToCanvas();

  EditorSession& session_;
  double magnification_ = 1;
  std::optional<Preview> preview_;
  QPointer<QPlainTextEdit> textField_;
  std::optional<EditingText> editingText_;
  std::optional<AnnotationTool> shownTool_;
  Size shownSize_;
};

}  // namespace pictrove
