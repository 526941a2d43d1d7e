#pragma once
// The model of one editor window: the image, the annotation editor over it,
// the file a plain save writes back to and the document as last saved. Every
// output (save, copy, drag, pin) renders the current document afresh.
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <QImage>
#include <QObject>

#include "App/Editor/DragFile.h"
#include "App/Settings/SettingsTab.h"
#include "App/Shell/AppPaths.h"
#include "Core/Annotation/AnnotationEditor.h"
#include "Core/Settings/ImageFormat.h"
#include "Core/Base/Date.h"
#include "Core/Base/TimeZone.h"
#include "Core/Base/Uuid.h"
#include "Imaging/ImageExporter.h"
#include "Imaging/ImagingError.h"

namespace pictrove {

class AIController;
class AppState;
class ClipboardWriter;
class HistoryService;
class SendToAgentService;

class EditorSession final : public QObject {
  Q_OBJECT

 public:
  static constexpr int undoLimit = 100;

  // What the editor and its toolbar controls read and call.
  struct Uses {
    // The settings: formats, save folder and name pattern, and the editor's own switches.
    AppState& state;
    AppPaths paths;
    ClipboardWriter& clipboard;
    // Remembers each file saved.
    HistoryService& history;
    // The context noted for a capture, sending and copying instructions.
    SendToAgentService& sendToAgent;
    // The moment and zone a new file's name is made for.
    std::function<Date()> now;
    std::function<TimeZone()> timeZone;
    // Copy Text, Translate, redaction and Ask AI.
    AIController& ai;
    // Opens the Settings window at a tab.
    std::function<void(SettingsTab)> showSettings;
  };

  // A scale not above 0 becomes 1; the base name is kept only without a file.
  EditorSession(QImage image, double scale, std::optional<std::filesystem::path> fileURL, Uses uses,
                std::optional<std::string> baseName, std::optional<Uuid> historyID);

  const QImage& baseImage() const { return baseImage_; }
  double scale() const { return scale_; }
  const AnnotationEditor& editor() const { return editor_; }
  const std::optional<std::filesystem::path>& fileURL() const { return fileURL_; }
  const AnnotationDocument& savedDocument() const { return savedDocument_; }
  const std::optional<Uuid>& historyID() const { return historyID_; }
  const Uses& uses() const { return uses_; }

  bool hasUnsavedChanges() const { return neverSaved_ || !(editor_.document() == savedDocument_); }
  // The image itself exists nowhere else: unsaved until the first save.
  void markNeverSaved() { neverSaved_ = true; }

  // The file's name with its extension, else the base name given, else "Screenshot".
  std::string title() const;
  // The file's name without extension, else the base name given, else a name
  // from the file-name pattern at this moment.
  std::string baseName() const;
  // The format of the write-back file, else the settings' format.
  ImageFormat saveFormat() const;

  // Changes the annotation editor, tells the observers and runs `onChange`.
  void edit(const std::function<void(AnnotationEditor&)>& change);

  // Called by whoever changes the document; the window refreshes from it.
  std::function<void()> onChange;

  // The current document over the image, cropped; nothing when no bitmap
  // can be made.
  std::optional<QImage> render() const;

  // Saves render, encode and write off the GUI thread, one after another:
  // a save asked while one is under way starts once it answered, so that it
  // writes back into the file the first one made. Each saves the document
  // as it was when asked; `done` runs while the session lives.
  using Saved = std::function<void(std::variant<std::filesystem::path, ImageExporter::WriteError>)>;
  // Writes back into the file, or a new file in the save folder when there is
  // none (or it is of a format we don't write). Answers the file written.
  void save(Saved done);
  // Writes into `url` in `format`, replacing what is there unless told not
  // to; plain saves then write back into it.
  void save(const std::filesystem::path& url, ImageFormat format, bool replaceExisting,
            std::function<void(std::optional<ImageExporter::WriteError>)> done);
  bool isSaving() const { return saving_; }
  // The rendered image with its annotations as instructions to the agent
  // destination (none: the default one), never redacted; nothing when it
  // can't be rendered.
  void sendToAgent(const std::optional<Uuid>& destination);
  // The instructions with the rendered image on the clipboard.
  void copyInstructions(bool asJSON);

  // The AI controller's work on this image (EditorSession+AI.cpp); `done`
  // runs when it ended. Copy Text and Translate read the rendered image; the
  // sensitive areas are looked for in the whole captured image and added as
  // one undoable edit, `done` given how many.
  void copyText(std::function<void()> done = {});
  void translate(std::function<void()> done = {});
  void hideSensitiveInfo(std::function<void(int found)> done = {});
  // Opens Ask AI about the rendered image with its context and steps, or
  // Settings at the AI tab when Ask AI is off or no engine is chosen.
  void askAI();

  // The rendered image as PNG on the clipboard, whatever the save format,
  // rendered and encoded off the GUI thread; `done` runs once it is there (or
  // with why not) while the session lives.
  void copyToPasteboard(std::function<void(std::optional<ImagingError>)> done);
  // A new file of the rendered image in a folder of its own inside the private
  // temporary folder; `done` gets nothing on failure and runs while the
  // session lives.
  void exportForDrag(std::function<void(std::optional<DragFile>)> done);
  // Removes the folder `exportForDrag` made for this file, `after` the drag
  // ended: a drop target may still be copying the file when the drag ends.
  void discardDragFile(const std::filesystem::path& file,
                       std::chrono::milliseconds after = std::chrono::minutes(1)) const;

 Q_SIGNALS:
  void editorChanged();
  void fileURLChanged();
  void savedDocumentChanged();

 private:
  struct Written;
  // Runs `start` now, or once the saves before it answered.
  void inTurn(std::function<void()> start);
  void saveEnded();
  void didSave(const Written& written);
  std::filesystem::path dragsFolder(std::error_code& error) const;

  QImage baseImage_;
  double scale_ = 1;
  AnnotationEditor editor_;
  std::optional<std::filesystem::path> fileURL_;
  AnnotationDocument savedDocument_;
  std::optional<std::string> suggestedBaseName_;
  std::optional<Uuid> historyID_;
  bool neverSaved_ = false;
  bool saving_ = false;
  std::deque<std::function<void()>> waiting_;
  Uses uses_;
};

}  // namespace pictrove
