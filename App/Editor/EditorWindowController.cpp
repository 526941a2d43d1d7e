/*
 * Builds an editor window around one session and connects its toolbar, canvas, keys and closing.
 * Commands from the keys and the toolbar meet in `perform`, which acts on the session, the zoom or
 * the window; the session reports back through `onChange`, and `editorChanged` refreshes the
 * canvas and the title. Closing with unsaved changes can take two passes: `windowShouldClose`
 * refuses and opens a prompt, and its answer closes the window through `closeWithoutAsking`, which
 * sets `closing_` so that the second pass goes through.
 */
#include "App/Editor/EditorWindowController.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "App/Editor/EditorCanvasView.h"
#include "App/Editor/EditorSession.h"
#include "App/Editor/EditorToast.h"
#include "App/Editor/EditorToolbar.h"
#include "App/Editor/EditorWindow.h"
#include "App/Editor/SaveFormatPicker.h"
#include "App/Shell/AppState.h"
#include "App/Shell/MakerPalette.h"
#include "Core/Annotation/EditorKeys.h"
#include "Core/Annotation/EditorSaveFormat.h"

namespace pictrove {

EditorWindowController::EditorWindowController(std::unique_ptr<EditorSession> session, EditorHooks hooks)
    : session_(std::move(session)), hooks_(std::move(hooks)), window_(std::make_unique<EditorWindow>()) {
  window_->setObjectName(QStringLiteral("EditorWindow"));
  window_->resize(960, 640);
  window_->setMinimumSize(920, 416);
  // The window's callbacks hold a guarded pointer, which turns null when the controller is
  // destroyed, so a late call does nothing.
  QPointer<EditorWindowController> self(this);
  window_->onCommand = [self](EditorCommand command) {
    if (!self) return false;
    self->perform(command);
    return true;
  };
  window_->shouldClose = [self] { return !self || self->windowShouldClose(); };
  window_->willClose = [self] {
    if (self) self->windowWillClose();
  };
  window_->didResize = [self] {
    // Refits only while the zoom follows the window; after a manual `zoom` a resize keeps the
    // chosen magnification.
    if (self && self->fitsWindow_) self->zoomToFit();
  };
  buildContent();
  window_->isTextField = [self](const QWidget* focus) {
    return self && focus && focus == self->canvas_->textField();
  };
  session_->onChange = [self] {
    if (self) self->editorChanged();
  };
  // Needs the canvas, so it comes after `buildContent`.
  editorChanged();
}

EditorWindowController::~EditorWindowController() {
  // Cut off before the members go, so a change reported during teardown can't reach a
  // half-destroyed controller.
  if (session_) session_->onChange = nullptr;
}

void EditorWindowController::buildContent() {
  auto* layout = new QVBoxLayout(window_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  QPointer<EditorWindowController> self(this);
  // The drag callbacks need only the session, so they guard that rather than the controller. Once
  // it is gone, `made` is not called.
  QPointer<EditorSession> session(session_.get());
  toolbar_ = new EditorToolbar(
      *session_,
      [self](EditorCommand command) {
        if (self) self->perform(command);
      },
      [session](std::function<void(std::optional<DragFile>)> made) {
        if (session) session->exportForDrag(std::move(made));
      },
      hooks_, window_.get());
  toolbar_->dragOut()->onDragEnded = [session](const std::filesystem::path& file) {
    if (session) session->discardDragFile(file);
  };
  layout->addWidget(toolbar_);
  auto* separator = new QFrame(window_.get());
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);
  layout->addWidget(separator);

  scrollView_ = new QScrollArea(window_.get());
  scrollView_->setObjectName(QStringLiteral("EditorScrollView"));
  scrollView_->setFrameShape(QFrame::NoFrame);
  scrollView_->setAlignment(Qt::AlignCenter);  // a small canvas stays centred
  // The canvas sets its own size from its magnification; a resizable widget would be stretched to
  // the viewport instead.
  scrollView_->setWidgetResizable(false);
  // The keys belong to the canvas, and a click on it must not move the focus.
  scrollView_->setFocusPolicy(Qt::NoFocus);
  scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QPalette palette = scrollView_->palette();
  palette.setColor(QPalette::Window, MakerPalette::canvas.current());
  scrollView_->setPalette(palette);
  scrollView_->setBackgroundRole(QPalette::Window);
  // The viewport covers the scroll view, so it needs the palette and the fill itself for the
  // colour to show around a small canvas.
  scrollView_->viewport()->setAutoFillBackground(true);
  scrollView_->viewport()->setPalette(palette);
  canvas_ = new EditorCanvasView(*session_);
  scrollView_->setWidget(canvas_);
  layout->addWidget(scrollView_, 1);
  // A new canvas size, unlike a change of zoom, drops any manual zoom and fits the image again.
  canvas_->onCanvasSizeChange = [self] {
    if (self) self->zoomToFit();
  };
  canvas_->setFocus();
}

void EditorWindowController::editorChanged() {
  canvas_->refresh();
  // Qt shows the [*] placeholder as a modified mark while `windowModified` is set and hides it
  // otherwise, so the title must contain it before the next call.
  window_->setWindowTitle(QString::fromStdString(session_->title()) + QStringLiteral("[*]"));
  window_->setWindowModified(session_->hasUnsavedChanges());
}

// Leaves room around the canvas, within 85% of the screen. A 2000 x 1000 canvas on 1440 x 900
// wants 2048 x 1110 and gets 1224 x 765. The width never goes below 920, the window's minimum,
// even where that exceeds the 85%.
QSize EditorWindowController::contentSize(Size canvas, QSize visible) {
  double wantedWidth = std::max(960.0, canvas.width + 48);
  double wantedHeight = std::max(480.0, canvas.height + 110);
  // The image decides the width, not the toolbar: what has no room folds
  // into its More menu.
  double width = std::max(std::min(wantedWidth, 0.85 * visible.width()), 920.0);
  double height = std::min(wantedHeight, 0.85 * visible.height());
  return {int(width), int(height)};
}

// Takes the tighter of the two directions, less 16 points on each side, and caps it at 1.0 so a
// small image isn't enlarged to fill the window. An 1856 x 600 canvas in a 960 x 532 view gives
// min(928 / 1856, 500 / 600) = 0.5. An empty size gives nothing, which also keeps the division
// from zero.
std::optional<double> EditorWindowController::fitMagnification(Size canvas, QSize scroll) {
  if (canvas.width <= 0 || canvas.height <= 0 || scroll.width() <= 0 || scroll.height() <= 0) return std::nullopt;
  double m = std::min((scroll.width() - 32) / canvas.width, (scroll.height() - 32) / canvas.height);
  return clampedMagnification(std::min(m, 1.0));
}

double EditorWindowController::clampedMagnification(double m) {
  return std::clamp(m, minimumMagnification, maximumMagnification);
}

void EditorWindowController::present() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen && !QGuiApplication::screens().isEmpty()) screen = QGuiApplication::screens().front();
  // Without a screen, a plausible size still gives the window sensible bounds.
  QSize visible = screen ? screen->availableGeometry().size() : QSize(1440, 900);
  window_->resize(contentSize(canvas_->canvasSize(), visible));
  if (screen) {
    QRect frame = window_->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window_->move(frame.topLeft());
  }
  window_->show();
  // Lays the children out now rather than in a later event, so `zoomToFit` below measures the
  // scroll view at its final size.
  window_->layout()->activate();
  canvas_->setFocus();
  zoomToFit();
  window_->raise();
  window_->activateWindow();
}

void EditorWindowController::zoomToFit() {
  fitsWindow_ = true;
  // Measures the whole scroll view, not its viewport, whose size changes as the scroll bars come
  // and go. When there is no fit, the magnification stays as it was.
  if (auto m = fitMagnification(canvas_->canvasSize(), scrollView_->size())) canvas_->setMagnification(*m);
}

// Keeps the point in the middle of the view in place. With a viewport 800 wide scrolled to 200,
// the middle is at 600 at magnification 1.0; a factor of 1.25 moves it to 750, so the bar goes to
// 750 - 400 = 350.
void EditorWindowController::zoom(double factor) {
  fitsWindow_ = false;
  QScrollBar* h = scrollView_->horizontalScrollBar();
  QScrollBar* v = scrollView_->verticalScrollBar();
  QSize viewport = scrollView_->viewport()->size();
  double before = canvas_->magnification();
  // The middle of what is visible, in canvas points.
  QPointF centre = canvas_->mapFrom(scrollView_->viewport(), QPoint(viewport.width() / 2, viewport.height() / 2));
  centre /= before;
  // The scroll positions below use this clamped value, not `factor`, so they stay right at the
  // limits.
  double after = clampedMagnification(before * factor);
  canvas_->setMagnification(after);
  // The canvas must have its new size before the bars are set, because a scroll bar cuts a value
  // to its current range.
  scrollView_->widget()->adjustSize();
  h->setValue(int(centre.x() * after - viewport.width() / 2.0));
  v->setValue(int(centre.y() * after - viewport.height() / 2.0));
}

void EditorWindowController::showError(const QString& message) {
  if (!window_) return;
  auto* alert = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok, window_.get());
  alert->setObjectName(QStringLiteral("EditorErrorAlert"));
  alert->setAttribute(Qt::WA_DeleteOnClose);
  // Keeps Qt from reading anything in the message as markup.
  alert->setTextFormat(Qt::PlainText);
  alert->setWindowModality(Qt::WindowModal);
  alert->open();
}

// Calls `saved` with the path, or with nothing after showing the error. It must not be empty, and
// it runs last because it may close the window and so end this controller.
void EditorWindowController::runSave(std::function<void(std::optional<std::filesystem::path>)> saved) {
  // The session is ours: its answers come only while this lives.
  session_->save([this, saved = std::move(saved)](auto outcome) {
    if (auto* error = std::get_if<ImageExporter::WriteError>(&outcome)) {
      showError(QString::fromStdString(ImageExporter::message(*error)));
      saved(std::nullopt);
      return;
    }
    saved(std::get<std::filesystem::path>(outcome));
  });
}

void EditorWindowController::closeWithoutAsking() {
  closing_ = true;
  window_->close();
}

void EditorWindowController::perform(EditorCommand command) {
  // Text still being typed becomes part of the image first, so that undo, copy, save and the rest
  // act on what is on screen.
  if (command != EditorCommand::focusCanvas) canvas_->commitTextEditing();
  const EditorSession::Uses& uses = session_->uses();
  switch (command) {
    case EditorCommand::undo: session_->edit([](AnnotationEditor& e) { e.undo(); }); break;
    case EditorCommand::redo: session_->edit([](AnnotationEditor& e) { e.redo(); }); break;
    case EditorCommand::copy:
      session_->copyToPasteboard([this](std::optional<ImagingError> error) {
        if (error) showError(QString::fromStdString(error->message()));
      });
      break;
    case EditorCommand::save:
      // `home` is copied because the answer may come after this call has returned.
      runSave([this, home = uses.paths.home](std::optional<std::filesystem::path> url) {
        if (!url || !window_) return;
        EditorToast::show(QString::fromStdString(EditorKeys::savedNote(url->parent_path(), home)),
                          QStringLiteral("checkmark.circle"), 2, window_.get());
        if (session_->uses().state.preferences().closeEditorAfterSaving) closeWithoutAsking();
      });
      break;
    case EditorCommand::saveAs: showSavePanel(); break;
    // The two steps are inverses, 1.25 x 0.8 = 1, so zooming in and out once returns to the same
    // magnification unless a limit cut one of them.
    case EditorCommand::zoomIn: zoom(1.25); break;
    case EditorCommand::zoomOut: zoom(0.8); break;
    case EditorCommand::zoomToFit: zoomToFit(); break;
    // Returns without the focus step below, since closing may end this controller and its canvas.
    case EditorCommand::close: window_->close(); return;
    case EditorCommand::focusCanvas: break;
    case EditorCommand::pin:
      if (hooks_.pin)
        if (auto image = session_->render()) hooks_.pin(*image, session_->scale(), session_->title());
      break;
    case EditorCommand::copyAndClose:
      // A selected mark keeps the window open, as it was when asked.
      session_->copyToPasteboard([this, close = !session_->editor().selectedItem()](std::optional<ImagingError> error) {
        if (error) return showError(QString::fromStdString(error->message()));
        if (!close || !window_) return;
        EditorToast::show(tr("Copied"), QStringLiteral("doc.on.doc"), 1.5, window_.get());
        closeWithoutAsking();
      });
      break;
    case EditorCommand::commandPalette:
      if (hooks_.commandPalette) hooks_.commandPalette(*this);
      // Returns early so the canvas doesn't take the focus back from the palette.
      return;
  }
  canvas_->setFocus(Qt::OtherFocusReason);
}

void EditorWindowController::showSavePanel() {
  if (!window_) return;
  auto* panel = new QFileDialog(window_.get());
  panel->setObjectName(QStringLiteral("SavePanel"));
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setOption(QFileDialog::DontUseNativeDialog);  // the format menu sits inside it
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setFileMode(QFileDialog::AnyFile);
  panel->setWindowModality(Qt::WindowModal);
  auto* picker = new SaveFormatPicker(*panel, session_->saveFormat());
  const auto& file = session_->fileURL();
  std::filesystem::path folder =
      file ? file->parent_path() : session_->uses().state.preferences().saveFolder(session_->uses().paths.saveFolders);
  panel->setDirectory(QString::fromStdString(folder.string()));
  panel->selectFile(QString::fromStdString(session_->baseName()) + '.' +
                    QString::fromUtf8(EditorSaveFormat::fileExtension(picker->format()).data()));
  QPointer<EditorWindowController> self(this);
  connect(panel, &QFileDialog::finished, panel, [self, panel, picker](int result) {
    // `finished` also fires on Cancel, so only an accepted result with a chosen file goes on.
    if (!self || result != QDialog::Accepted || panel->selectedFiles().isEmpty()) return;
    auto target = EditorSaveFormat::saveAsTarget(panel->selectedFiles().front().toStdString(), picker->format());
    self->session_->save(target.url, target.format, target.confirmed,
                         [controller = self.data()](std::optional<ImageExporter::WriteError> error) {
                           if (error) controller->showError(QString::fromStdString(ImageExporter::message(*error)));
                         });
  });
  panel->open();
}

bool EditorWindowController::windowShouldClose() {
  // Committed before the check, so that text still being typed counts as an unsaved change.
  canvas_->commitTextEditing();
  if (closing_ || !asksBeforeClosing()) return true;
  askBeforeClosing();
  return false;
}

bool EditorWindowController::asksBeforeClosing() const {
  return EditorKeys::asksBeforeClosing(session_->hasUnsavedChanges(),
                                       session_->uses().state.preferences().confirmEditorDiscard);
}

// Closes at once and answers true when there is nothing to ask. Otherwise `answered` waits in
// `closeAnswers_` until the prompt is settled, and gets false if the person cancels or the save
// fails.
void EditorWindowController::closeBeforeQuit(std::function<void(bool closed)> answered) {
  canvas_->commitTextEditing();
  if (closing_ || !asksBeforeClosing()) {
    closeWithoutAsking();
    answered(true);
    return;
  }
  closeAnswers_.push_back(std::move(answered));
  askBeforeClosing();
}

void EditorWindowController::askBeforeClosing() {
  // A question already open is the one answered: the person is asked once.
  if (prompt_) {
    prompt_->raise();
    prompt_->activateWindow();
    return;
  }
  auto* alert = new QMessageBox(window_.get());
  prompt_ = alert;
  alert->setObjectName(QStringLiteral("ClosePrompt"));
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setIcon(QMessageBox::Warning);
  alert->setTextFormat(Qt::PlainText);
  alert->setText(tr("Save changes to %1?").arg(QString::fromStdString(session_->title())));
  alert->setInformativeText(tr("Your annotations are lost if you close without saving."));
  QPushButton* save = alert->addButton(tr("Save"), QMessageBox::AcceptRole);
  QPushButton* discard = alert->addButton(tr("Don't save"), QMessageBox::DestructiveRole);
  discard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
  alert->setDefaultButton(save);
  alert->setCheckBox(new QCheckBox(tr("Don't ask again"), alert));
  alert->setWindowModality(Qt::WindowModal);
  QPointer<EditorWindowController> self(this);
  connect(alert, &QMessageBox::finished, this, [self, alert, save, discard] {
    if (!self) return;
    // Taken first: closing the window may end this controller.
    auto answers = std::exchange(self->closeAnswers_, {});
    bool closed = false;
    QAbstractButton* answer = alert->clickedButton();
    if (answer == save) {
      // Closed once the file is whole; a failed save keeps the window.
      self->runSave([self, answers = std::move(answers)](std::optional<std::filesystem::path> url) {
        if (url && self) self->closeWithoutAsking();
        for (auto& answered : answers) answered(url.has_value());
      });
      return;
    } else if (answer == discard) {
      // The tick counts only together with "Don't save"; with Save or Cancel the preference stays
      // as it is.
      if (alert->checkBox()->isChecked()) {
        AppState& state = self->session_->uses().state;
        CapturePreferences preferences = state.preferences();
        preferences.confirmEditorDiscard = false;
        state.setPreferences(preferences);
      }
      self->closeWithoutAsking();
      closed = true;
    }
    // Cancel and Escape come here with `closed` still false. The loop uses only locals, as the
    // controller may be gone by now.
    for (auto& answered : answers) answered(closed);
  });
  alert->open();
}

void EditorWindowController::windowWillClose() {
  // Stops updates to a window that is closing. `onClose` comes last because it may destroy this
  // controller.
  session_->onChange = nullptr;
  if (onClose) onClose();
}

}  // namespace pictrove
