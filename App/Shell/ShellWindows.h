#pragma once
// The windows the shell puts up once the services are built, where the
// features that hand them captures find them: the editor windows, the Quick
// Access cards, the notch, and whether the tray icon takes dropped files.
// Made first by the root and taken by reference; each is null (or false)
// until it is up and again once it goes, so it is read when needed, never
// kept. Whoever makes a window sets it here.

namespace pictrove {

class EditorOpener;
class NotchHUDController;
class QuickAccessController;
class QuickAccessPresenter;

struct ShellWindows {
  // Until the editor is up nothing opens in it.
  EditorOpener* editor = nullptr;
  // The cards, as a capture is handed to them; until they are up a capture
  // held for its card stays held.
  QuickAccessPresenter* quickAccess = nullptr;
  // The same cards, for what works on the one under the pointer.
  QuickAccessController* cards = nullptr;
  NotchHUDController* notch = nullptr;
  // Only where the tray icon is a window of ours.
  bool trayTakesDrops = false;
};

}  // namespace pictrove
