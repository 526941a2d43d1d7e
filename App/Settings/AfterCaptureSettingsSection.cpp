/*
 * Adds the "After capture" and "Editor" groups to a settings form. Each control is bound to a
 * preference through a small accessor that returns a reference to the field, so the form can both
 * read and write it. The example sentences and the note are given as functions of the preferences
 * instead of fixed text, so they can follow the choices made in the rows around them.
 */
#include "App/Settings/AfterCaptureSettingsSection.h"

#include "App/Settings/SettingsForm.h"
#include "Core/Base/FilePath.h"
#include "Core/Settings/AfterCaptureRouting.h"

namespace pictrove {

namespace {

// Pairs each action allowed for this kind of capture with its translated title, in the order
// afterCaptureChoices gives. Screenshots and recordings can therefore offer different lists.
std::vector<std::pair<AfterCaptureAction, QString>> choices(CaptureKind kind) {
  std::vector<std::pair<AfterCaptureAction, QString>> out;
  for (AfterCaptureAction action : afterCaptureChoices(kind))
    out.emplace_back(action, QObject::tr(std::string(title(action)).c_str()));
  return out;
}

}  // namespace

// The order of the calls is the order of the rows, and two texts speak of "the folder above", so
// the form should already hold the folder row when this is called.
void addAfterCaptureSections(SettingsForm& form, SaveFolders saveFolders) {
  const CardWay cards = form.cardWay();
  // Returns the function that writes the sentence for one kind. Everything is captured by value
  // because the form keeps that function after this call has returned; cards is read once, when
  // the section is built.
  auto example = [saveFolders, cards](CaptureKind kind) {
    return [saveFolders, kind, cards](const CapturePreferences& p) {
      // Only the last part of the path is shown: a folder such as /home/me/Pictures/Shots appears
      // as "Shots".
      std::string folder = FilePath::lastComponent(p.saveFolder(saveFolders, kind).string());
      return QString::fromStdString(AfterCaptureRouting::example(kind, p, folder, cards));
    };
  };
  auto quickAccess = [](const CapturePreferences& p) { return p.afterScreenshot == AfterCaptureAction::quickAccess; };

  QFormLayout* after = form.section(QObject::tr("After capture"));
  form.picker<AfterCaptureAction>(after, QObject::tr("After a screenshot"),
                                  [](CapturePreferences& p) -> AfterCaptureAction& { return p.afterScreenshot; },
                                  choices(CaptureKind::screenshot));
  form.caption(after, example(CaptureKind::screenshot), MakerPalette::body)->setObjectName("screenshotExample");
  QCheckBox* copy = form.toggle(after, QObject::tr("Copy each screenshot to the clipboard"),
                                [](CapturePreferences& p) -> bool& { return p.copyToClipboard; });
  QCheckBox* save = form.toggle(after, QObject::tr("Save captures automatically"),
                                [](CapturePreferences& p) -> bool& { return p.saveAutomatically; });
  QLabel* note = form.caption(after, [](const CapturePreferences& p) {
    return p.saveAutomatically ? QObject::tr("Every capture goes straight into the folder above.")
                               : QObject::tr("Captures wait in Quick Access until you save, copy or drag them. If Quick "
                                             "Access closes on its own, the capture is saved.");
  });
  // The two toggles and their note matter only while a screenshot goes to Quick Access, so they
  // are hidden for the other choices. Their stored values aren't touched by that. The casts give
  // the braced list one element type.
  for (QWidget* row : {static_cast<QWidget*>(copy), static_cast<QWidget*>(save), static_cast<QWidget*>(note)})
    form.showWhen(after, row, quickAccess);
  form.picker<AfterCaptureAction>(after, QObject::tr("After a recording"),
                                  [](CapturePreferences& p) -> AfterCaptureAction& { return p.afterRecording; },
                                  choices(CaptureKind::recording));
  form.caption(after, example(CaptureKind::recording), MakerPalette::body)->setObjectName("recordingExample");
  form.caption(after, QObject::tr("Capture and Send to Agent and captures made by agents keep their own behavior."));

  QFormLayout* editor = form.section(QObject::tr("Editor"));
  form.toggle(editor, QObject::tr("Close the editor after saving"),
              [](CapturePreferences& p) -> bool& { return p.closeEditorAfterSaving; });
  form.toggle(editor, QObject::tr("Ask before closing with unsaved annotations"),
              [](CapturePreferences& p) -> bool& { return p.confirmEditorDiscard; });
  form.caption(editor, QObject::tr("In the editor Ctrl+S saves to the folder above without asking, Ctrl+C copies the "
                                   "image and closes, and Esc closes. The ? button lists every shortcut."));
}

}  // namespace pictrove
