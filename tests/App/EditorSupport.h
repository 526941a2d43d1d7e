/*
 * Builds editor sessions from the fixture's services and turns their callback-based calls into
 * plain return values for tests. The waiting helpers share one pattern: start the call, store the
 * answer from its callback, then run Qt's event loop for up to ten seconds until the answer is
 * there. The image helpers bring a file and a fresh render to one pixel format, so that tests can
 * compare the two.
 */
#pragma once
// Editor sessions on the AI controller's fixture, as the root hands the
// editor its services, and marks drawn the way a pointer does.
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <variant>

#include <QTest>

#include "App/Editor/EditorSession.h"
#include "Core/Annotation/AnnotationEditor.h"
#include "Imaging/AnnotationRenderer.h"
#include "tests/App/AIControllerFixture.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/EditorUses.h"

namespace pictrove {

inline std::unique_ptr<EditorSession> makeSession(AIControllerFixture& services, const QImage& image, double scale = 1,
                                                  std::optional<std::filesystem::path> file = std::nullopt,
                                                  std::optional<std::string> baseName = std::nullopt,
                                                  std::optional<Uuid> historyID = std::nullopt) {
  return std::make_unique<EditorSession>(image, scale, std::move(file), services.editorUses(), std::move(baseName),
                                         historyID);
}

// A press, a drag and a release with `tool`, in image pixels.
inline void drawMark(EditorSession& session, AnnotationTool tool, Point from, Point to) {
  // The whole gesture goes straight to the editor in one edit call, so it needs neither a window
  // nor focus.
  session.edit([&](AnnotationEditor& e) {
    e.setTool(tool);
    e.pointerDown(from, 3);
    e.pointerDragged(to, false);
    e.pointerUp();
  });
}

// A save's answer, waited for: the session writes off the GUI thread.
inline std::variant<std::filesystem::path, ImageExporter::WriteError> savedNow(EditorSession& session) {
  std::optional<std::variant<std::filesystem::path, ImageExporter::WriteError>> answer;
  session.save([&](auto outcome) { answer = std::move(outcome); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000)) << "the save never answered";
  // A timeout comes back as an error, so the caller never reads an empty optional.
  if (!answer) return ImageExporter::WriteError(std::make_error_code(std::errc::timed_out));
  return *answer;
}
inline std::optional<ImageExporter::WriteError> savedNow(EditorSession& session, const std::filesystem::path& url,
                                                         ImageFormat format, bool replaceExisting = true) {
  // Two layers: the outer optional says whether the callback ran, the inner one holds the failure.
  // A successful save stores an empty inner value, so has_value() turns true while the result is
  // nullopt.
  std::optional<std::optional<ImageExporter::WriteError>> answer;
  session.save(url, format, replaceExisting, [&](auto failure) { answer = std::move(failure); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000)) << "the save never answered";
  if (!answer) return ImageExporter::WriteError(std::make_error_code(std::errc::timed_out));
  return *answer;
}

inline std::optional<ImagingError> copiedNow(EditorSession& session) {
  std::optional<std::optional<ImagingError>> answer;
  session.copyToPasteboard([&](auto error) { answer = std::move(error); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000)) << "the copy never answered";
  // nullopt would read as a successful copy, so a timeout has to return some error.
  if (!answer) return ImagingError::emptyImage();
  return *answer;
}
inline std::optional<DragFile> exportedNow(EditorSession& session) {
  std::optional<std::optional<DragFile>> answer;
  session.exportForDrag([&](auto file) { answer = std::move(file); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000)) << "the drag file never came";
  // A timeout and an export without a file both give nullopt here; the expectation above tells
  // them apart.
  return answer ? *answer : std::nullopt;
}

// Waits until the saves asked of `session` answered.
inline void savesAnswered(const EditorSession& session) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return !session.isSaving(); }, 10000)) << "a save never answered";
}

inline QByteArray fileBytes(const std::filesystem::path& path) {
  // A path that can't be opened gives an empty array, not an error.
  std::ifstream in(path, std::ios::binary);
  return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

inline QImage loaded(const std::filesystem::path& path) {
  // The same format as in rendered(), without alpha, so a comparison sees colours alone.
  return QImage(QString::fromStdString(path.string())).convertToFormat(QImage::Format_RGB32);
}

inline QImage rendered(const EditorSession& session) {
  return AnnotationRenderer::render(session.editor().document(), session.baseImage(), true)
      ->convertToFormat(QImage::Format_RGB32);
}

}  // namespace pictrove
