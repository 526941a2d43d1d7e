#pragma once
// The ways into the Beautify window from the editor, Quick Access and the palette.
#include <filesystem>
#include <memory>

class QWidget;

namespace pictrove {

class BeautifyService;
class BeautifyOpener;
class EditorSession;

namespace BeautifyEntries {

// The editor's document rendered and opened in a Beautify window; a beep
// when it can't be rendered.
void beautify(EditorSession& session, BeautifyService& service);
// An image file opened in a Beautify window; a beep when it doesn't load.
void beautify(const std::filesystem::path& file, BeautifyService& service);
// The editor toolbar's button, shown while Beautify and its action are on.
QWidget* editorButton(EditorSession& session, BeautifyService& service);
// What Quick Access cards open the window through.
std::unique_ptr<BeautifyOpener> opener(BeautifyService& service);

}  // namespace BeautifyEntries
}  // namespace pictrove
