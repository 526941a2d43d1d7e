#pragma once
// The floating Quick Access cards: one small window per new capture, stacked
// in the corner the settings name on the display under the pointer, newest
// nearest the corner. A card goes by itself after the settings' seconds
// unless the pointer rests on it. Where the desktop's rule says so, a card is
// the desktop's notification instead, with the card's main actions.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "App/Capture/CaptureItem.h"
#include "App/QuickAccess/QuickAccessCardView.h"
#include "App/QuickAccess/QuickAccessPresenter.h"
#include "App/QuickAccess/QuickAccessServices.h"
#include "App/Shell/ShellWindows.h"
#include "Core/Actions/ActionID.h"
#include "Core/Base/ScreenCorner.h"
#include "Core/Capture/DisplayInfo.h"
#include "Core/QuickAccess/CardWay.h"

class QRect;
class QWindow;

namespace pictrove {

class AppState;
class CaptureService;
class ClipboardContents;
class DesktopNotifications;
class QuickAccessPanel;
class ScreenBackend;

class QuickAccessController final : public QObject, public QuickAccessPresenter {
  Q_OBJECT

 public:
  // What the cards need of the desktop; tests hand in their own.
  struct Desktop {
    // The part of a display that windows may use, in global points.
    std::function<Rect(const DisplayInfo&)> visibleFrame;
    // Whether the clipboard may still offer this file.
    std::function<bool(const std::filesystem::path&)> clipboardNames;
    // Shows the file selected in the file manager.
    std::function<void(const std::filesystem::path&)> reveal;
    std::function<void()> beep;
    bool reduceMotion = false;
    // How a new card shows, as the desktop's rule says (unset: in the
    // corner), and the server that shows the cards that are notifications.
    std::function<CardWay()> way;
    DesktopNotifications* notifications = nullptr;
    // Asks the desktop to keep a card's window at a frame (window-system
    // coordinates) laid out from a corner; false, or unset, where the card
    // is ours to move.
    std::function<bool(QWindow&, const QRect&, ScreenCorner)> keepInPlace;

    // The real desktop through Qt, with `screen`'s displays and `reveal`
    // for showing a file in its folder.
    // `clipboard`: what the clipboard offers; none: it names no file.
    static Desktop system(ScreenBackend& screen, std::function<void(const std::filesystem::path&)> reveal,
                          ClipboardContents* clipboard = nullptr);
  };

  // What the cards work with; each must outlive the controller.
  struct Uses {
    // The settings: the corner, the seconds and the action switches.
    const AppState& state;
    // The displays and the pointer.
    ScreenBackend& screen;
    // Copies, saves, edits and lets go of the captures on the cards.
    CaptureService& capture;
    // The editor, once it is up; until then a card offers no Edit.
    const ShellWindows& windows;
  };

  // The uses as the root hands them over; the desktop comes apart, so that
  // tests put their own in its place.
  QuickAccessController(Uses uses, Desktop desktop);
  // Files that only the clipboard still needed go now.
  ~QuickAccessController() override;

  QuickAccessServices services;

  void show(const CaptureItem& item) override;
  // Makes the first card's window ahead, with its window-system side, so
  // that the first capture doesn't wait for it.
  void prepareWindow();
  void dismiss(const Uuid& id);
  std::optional<CaptureItem> hoveredItem() const;
  std::optional<CaptureItem> item(const Uuid& id) const;
  // The command palette's way to run an action on a card; false when the
  // card is gone or the action is not one a card runs.
  bool perform(const ActionID& action, const Uuid& id, const std::optional<Uuid>& destination = std::nullopt);

  void update(const CaptureItem& item);
  void restartTimer(const Uuid& id);
  void hover(const Uuid& id, bool entered);
  void autoDismiss(const Uuid& id);
  // Moves every card to its slot; cards without one are hidden.
  void layout(bool animated, QuickAccessPanel* newest);
  void render(const Uuid& id);

  void copy(const Uuid& id);
  void save(const Uuid& id);
  void reveal(const Uuid& id);
  void edit(const Uuid& id);
  void gif(const Uuid& id);
  void pin(const Uuid& id);
  void copyTranscript(const Uuid& id);
  void sendToAgent(const Uuid& id, const std::optional<Uuid>& destination);

  // Called when the clipboard changes: a held capture copied from a card
  // stays until the clipboard no longer offers it.
  void clipboardChanged();

  // The longest side of a card's picture, in pixels, for a capture of
  // `scale` pixels a point: as large as the card draws it, so that a card
  // holds a thumbnail's pixels, not a screen's.
  static int thumbnailPixels(double scale);

  // For tests and the command palette: the windows of the cards on screen,
  // newest first; a card without a slot has none.
  std::vector<QuickAccessPanel*> panels() const;
  // The cards' captures, newest first, windows or not.
  std::vector<CaptureItem> items() const;
  QuickAccessPanel* panel(const Uuid& id) const;
  QuickAccessCardView* view(const Uuid& id) const;
  bool timerRunning(const Uuid& id) const;
  const std::vector<CaptureItem>& lentToClipboard() const { return lent_; }

 private:
  // Puts a card's window at `frame` through the desktop, where it keeps it.
  bool keptByDesktop(QuickAccessPanel& panel, const QRect& frame);
  struct Card {
    CaptureItem item;
    std::unique_ptr<QuickAccessPanel> panel;
    std::unique_ptr<QTimer> timer;
    bool hovering = false;
    // Shown as the desktop's notification, which this names; such a card
    // never has a window.
    bool notice = false;
    std::uint32_t noticeID = 0;
  };

  Card* find(const Uuid& id);
  const Card* find(const Uuid& id) const;
  QuickAccessCardView::Actions actionsFor(const CaptureItem& item);
  void tellPalette();
  CardWay way() const { return desktop_.way ? desktop_.way() : CardWay::corner; }
  void showNotice(const Uuid& id);
  // A card shown as the desktop's notice opens as a window of its own, with
  // every button the card has.
  void openCard(const Uuid& id);
  // Reads the card's picture again, off the GUI thread, for a card that
  // comes back on screen.
  void readThumbnail(const Uuid& id);
  void reveal(QuickAccessPanel* panel);
  // Copies and remembers a held file the clipboard now names.
  void copyToClipboard(const CaptureItem& item);
  void openUnsaved(const CaptureItem& item);
  // Card windows are made once and kept for the next card: a burst of
  // captures would otherwise make and map a new window for each.
  std::unique_ptr<QuickAccessPanel> takePanel();
  void putBack(std::unique_ptr<QuickAccessPanel> panel);

  Uses uses_;
  Desktop desktop_;
  std::vector<Card> cards_;
  std::vector<std::unique_ptr<QuickAccessPanel>> spare_;
  std::optional<DisplayInfo> screen_;
  std::vector<CaptureItem> lent_;
};

}  // namespace pictrove
