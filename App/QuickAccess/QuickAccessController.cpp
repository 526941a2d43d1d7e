/*
 * Keeps the cards of recent captures, newest first, from arrival to dismissal. show enters a
 * capture as a window or as a desktop notice; for a window, render fills it, layout gives it a
 * slot and restartTimer starts its countdown. Callbacks carry a card's id and look it up when they
 * run, because cards_ may have changed in between. Cards leave through dismiss, which puts the
 * window among the spares and gives up an unsaved capture's file, unless the clipboard still needs
 * it: then lent_ holds it until clipboardChanged or the destructor lets it go.
 */
#include "App/QuickAccess/QuickAccessController.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWindow>

#include "App/Capture/CaptureService.h"
#include "App/Capture/ScreenPlacement.h"
#include "App/Editor/EditorOpener.h"
#include "App/Notch/NotchHUDController.h"
#include "App/QuickAccess/QuickAccessPanel.h"
#include "App/Recording/RecordingService.h"
#include "App/Shell/ClipboardContents.h"
#include "App/Shell/AppState.h"
#include "Background/Background.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Base/FilePath.h"
#include "Core/QuickAccess/NotchGeometry.h"
#include "Core/QuickAccess/QuickAccessLayout.h"
#include "Imaging/ImageCompositing.h"
#include "Imaging/ImageExporter.h"
#include "Platform/DesktopNotifications.h"
#include "Platform/ScreenBackend.h"
#include "Imaging/BackingScale.h"

namespace pictrove {

namespace {

constexpr Size cardSize{QuickAccessCardView::width, QuickAccessCardView::height};
constexpr double margin = 16;
constexpr double spacing = 12;
constexpr int fadeMilliseconds = 180;
constexpr int slideMilliseconds = 200;
constexpr std::size_t maxSpare = 8;

std::string stem(const std::filesystem::path& file) { return FilePath::stem(file.filename().string()); }

}  // namespace

// The functions made here keep plain pointers to the screen backend and the clipboard, so both
// must outlive the Desktop and the controller that holds it.
QuickAccessController::Desktop QuickAccessController::Desktop::system(
    ScreenBackend& screen, std::function<void(const std::filesystem::path&)> reveal, ClipboardContents* clipboard) {
  Desktop desktop;
  // Converts the display's frame to window coordinates, cuts it to what Qt calls available and
  // converts back. On a 1920 by 1080 primary at the origin with a 40-pixel bar on top, the
  // available area starts at y 40 and is 1040 high. Its lower edge becomes 1080 - (40 + 1040) = 0,
  // so the result is 1040 high from 0 up and the bar lies above it.
  desktop.visibleFrame = [screen = &screen](const DisplayInfo& display) {
    Rect primary = screen->primaryScreenRect();
    QRect placed = ScreenPlacement::screenRect(display.frame, primary);
    QScreen* qscreen = QGuiApplication::screenAt(placed.center());
    // Without a matching screen, or with no overlap, the whole display counts as visible, so cards
    // still get places.
    if (qscreen == nullptr) return display.frame;
    QRect available = qscreen->availableGeometry().intersected(placed);
    if (available.isEmpty()) return display.frame;
    // Back from the window system's coordinates to global points, y up.
    return Rect(available.x() - primary.minX(), primary.maxY() - (available.y() + available.height()),
                available.width(), available.height());
  };
  // With no clipboard the function stays empty, and callers then take it that the clipboard names
  // nothing.
  if (clipboard != nullptr)
    desktop.clipboardNames = [clipboard](const std::filesystem::path& file) { return clipboard->mayName(file); };
  desktop.reveal = std::move(reveal);
  desktop.beep = [] { QApplication::beep(); };
  return desktop;
}

// The widest picture in device pixels, rounded up so it isn't drawn from too few: 208 at scale 1,
// 312 at 1.5, 229 at 1.1. A scale below 1 counts as 1.
int QuickAccessController::thumbnailPixels(double scale) {
  return int(std::ceil(QuickAccessCardView::pictureWidth * std::max(1.0, scale)));
}

QuickAccessController::QuickAccessController(Uses uses, Desktop desktop) : uses_(uses), desktop_(std::move(desktop)) {}

QuickAccessController::~QuickAccessController() {
  // The list is emptied before the calls, so whatever runs during them no longer finds these items
  // in it.
  std::vector<CaptureItem> lent = std::move(lent_);
  for (const CaptureItem& item : lent) uses_.capture.discardIfHeld(item);
}

// The pointer leads into the vector and holds only until a card is added or removed. Look the card
// up again after any call that may do either.
QuickAccessController::Card* QuickAccessController::find(const Uuid& id) {
  auto it = std::find_if(cards_.begin(), cards_.end(), [&](const Card& c) { return c.item.id == id; });
  return it == cards_.end() ? nullptr : &*it;
}

const QuickAccessController::Card* QuickAccessController::find(const Uuid& id) const {
  return const_cast<QuickAccessController*>(this)->find(id);
}

void QuickAccessController::show(const CaptureItem& item) {
  std::vector<DisplayInfo> displays = uses_.screen.displays();
  std::optional<DisplayInfo> display = CaptureGeometry::display(uses_.screen.pointerLocation(), displays);
  // The whole stack moves to the display of the newest capture.
  if (display) screen_ = display;

  // A desktop that wants notices but has no notification service gets a window instead, so the
  // capture isn't left without either.
  const bool notice = way() == CardWay::notification && desktop_.notifications != nullptr;
  auto panel = notice ? nullptr : takePanel();
  QuickAccessPanel* raw = panel.get();
  // The front of the vector is the first slot. The panel moves into the card here, and raw goes on
  // pointing to it.
  cards_.insert(cards_.begin(), Card{item, std::move(panel), nullptr, false, notice});

  if (item.kind == CaptureKind::screenshot && services.ai != nullptr && services.ai->canRun(AIFeature::autoRedact))
    services.ai->prepareShare(item);
  if (notice) {
    showNotice(item.id);
    restartTimer(item.id);
    return;
  }

  render(item.id);
  // layout may take the window back into the spares when there is no slot, so raw must not be
  // shown before the check that the card still has it.
  layout(false, raw);
  // A screen with no room for any card keeps it without a window.
  if (find(item.id)->panel.get() != raw) {
    restartTimer(item.id);
    return;
  }
  // Transparent before it is first shown, so the card doesn't flash up ahead of its fade or of the
  // picture flying in.
  raw->setWindowOpacity(0);
  raw->show();
  raw->raise();

  bool flies = false;
  if (services.notch != nullptr) {
    NotchHUDController& notch = *services.notch;
    notch.refresh();
    std::optional<std::uint32_t> displayID;
    if (display) displayID = display->id;
    QuickAccessOrigin origin = NotchGeometry::quickAccessOrigin(displayID, notch.placement());
    if (origin.kind == QuickAccessOrigin::Kind::notch && item.thumbnail) {
      flies = true;
      // The flight ends later, when the window may already have been deleted.
      QPointer<QuickAccessPanel> weak(raw);
      // The newest card sits in the first slot.
      Rect target;
      // The same corner, size and gaps as in layout, so the picture lands where the card is
      // waiting. Asking for one slot is enough.
      auto slots = QuickAccessLayout::frames(1, desktop_.visibleFrame(*display),
                                             uses_.state.preferences().quickAccessCorner, cardSize, margin, spacing);
      if (!slots.empty()) target = slots.front();
      notch.dropCapture(*item.thumbnail, target, [weak] {
        if (weak) weak->setWindowOpacity(1);
      });
    }
  }
  if (!flies) reveal(raw);
  restartTimer(item.id);
}

// Writes the text, lists the buttons, names in the text what the desktop won't draw, and ties the
// answers to this card by id. A card with a notice has no window until openCard gives it one.
void QuickAccessController::showNotice(const Uuid& id) {
  Card* card = find(id);
  if (card == nullptr) return;
  const CaptureItem& item = card->item;
  const bool screenshot = item.kind == CaptureKind::screenshot;
  const ActionPreferences& switches = uses_.state.preferences().actions;
  DesktopNotice notice;
  notice.title = screenshot ? "Screenshot" : "Recording";
  notice.body = item.url.filename().string();
  if (!item.isSaved) notice.body += screenshot ? "\nWaits here until you save it." : "";
  if (item.thumbnail) notice.picture = *item.thumbnail;
  // What a card's buttons do, as the desktop's buttons, in the card's own
  // order; the rest stays in History and the editor.
  const bool editable = uses_.windows.editor != nullptr && screenshot;
  // The order matters: when the desktop draws only some of the buttons, the last ones drop out
  // first.
  std::vector<std::pair<ActionID, std::string>> actions{{ActionID::copy, "Copy"}};
  if (!item.isSaved) actions.emplace_back(ActionID::save, "Save");
  if (item.isSaved) actions.emplace_back(ActionID::showInFinder, "Show in Folder");
  if (editable) actions.emplace_back(ActionID::edit, "Edit");
  if (!screenshot && services.recordings != nullptr) actions.emplace_back(ActionID::saveGIF, "Save GIF");
  if (screenshot && services.agents != nullptr && switches.isOn(ActionID::sendToAgent))
    actions.emplace_back(ActionID::sendToAgent, "Send to Agent");
  // A click on the notice itself opens the capture where it is best seen: a
  // screenshot in the editor, a recording in its card, with every action
  // the card has.
  const bool opensCard = !screenshot;
  // The first that applies: an unsaved screenshot with no editor to open gets Save, a saved one
  // Show in Folder. Recordings don't come to this, as a click opens their card.
  const ActionID open = editable ? ActionID::edit : item.isSaved ? ActionID::showInFinder : ActionID::save;
  // A desktop that draws only the first few buttons gets those; what the
  // click opens offers the rest, and the notice says so.
  std::vector<std::string> rest;
  // Cut only when the click leads to something that offers the rest; otherwise the whole list goes
  // to the desktop. With Copy, Save, Edit and Send to Agent and two buttons drawn, Edit and Send
  // to Agent move into the text.
  if (const auto drawn = desktop_.notifications->buttonsDrawn();
      drawn && (editable || opensCard) && actions.size() > *drawn) {
    for (auto it = actions.begin() + std::ptrdiff_t(*drawn); it != actions.end(); ++it) rest.push_back(it->second);
    actions.erase(actions.begin() + std::ptrdiff_t(*drawn), actions.end());
  }
  if (opensCard) {
    // Built as for a real card, so the text names only what that card would have a callback for.
    const QuickAccessCardView::Actions onCard = actionsFor(item);
    const std::pair<bool, const char*> only[] = {{bool(onCard.gifPreset), "GIF sizes"},
                                                 {bool(onCard.exportRecording), "Export Recording"},
                                                 {bool(onCard.trim), "Trim"},
                                                 {bool(onCard.reproSteps), "Repro Steps"},
                                                 {bool(onCard.copyTranscript), "Copy Transcript"},
                                                 {bool(onCard.history), "History"}};
    for (const auto& [offered, name] : only)
      if (offered) rest.emplace_back(name);
  }
  if (!rest.empty()) {
    // Commas between the names and "and" before the last: three give "Save GIF, GIF sizes and
    // History", and a single one stands alone.
    std::string names;
    for (std::size_t i = 0; i < rest.size(); ++i)
      names += (i == 0 ? "" : i + 1 == rest.size() ? " and " : ", ") + rest[i];
    notice.body += "\nClick it for " + names + (editable ? " in the editor." : " in its card.");
  }
  // The key for a click on the notice itself, which is why it has no label; the chosen callback
  // below turns it into the open action or the card.
  notice.actions.push_back({"default", ""});
  // The open action goes in first, because its own button may have been cut from the list above
  // while a click on the notice still needs it.
  std::vector<ActionID> offered{open};
  for (const auto& [action, label] : actions) {
    notice.actions.push_back({action.rawValue, label});
    offered.push_back(action);
  }
  QPointer<QuickAccessController> self(this);
  notice.chosen = [self, id, open, opensCard, offered](const std::string& key, const std::string&) {
    if (!self) return;
    Card* card = self->find(id);
    if (card == nullptr) return;
    // The desktop took the notice away with the click.
    card->noticeID = 0;
    if (key == "default" && opensCard) return self->openCard(id);
    ActionID action = key == "default" ? open : ActionID(key);
    // Only what the notice offered: anyone on the bus may send an answer.
    if (std::find(offered.begin(), offered.end(), action) != offered.end()) self->perform(action, id);
  };
  // Put away by the person: gone as when its time is up, saved first so
  // that nothing waiting is lost.
  notice.dismissed = [self, id] {
    if (!self) return;
    if (Card* card = self->find(id)) card->noticeID = 0;
    self->autoDismiss(id);
  };
  // Passes the card's present notice number, 0 when it has none, and keeps the new one, which
  // dismiss needs to close the notice. The card pointer still holds, as nothing since the lookup
  // adds or removes cards.
  card->noticeID = desktop_.notifications->show(std::move(notice), card->noticeID);
}

void QuickAccessController::openCard(const Uuid& id) {
  Card* card = find(id);
  // A second click finds the window already there and changes nothing.
  if (card == nullptr || card->panel) return;
  // A window the desktop places, asked for by the click.
  card->notice = false;
  card->panel = takePanel();
  QuickAccessPanel* panel = card->panel.get();
  render(id);
  layout(false, panel);
  // With no free slot, layout has put the window back among the spares, and it must not be shown
  // from there.
  if (find(id) == nullptr || find(id)->panel.get() != panel) return;
  panel->show();
  panel->raise();
  restartTimer(id);
}

// Hands out a spare window if one fits the present rule, or makes a new one. The window still has
// to be filled and placed by the caller.
std::unique_ptr<QuickAccessPanel> QuickAccessController::takePanel() {
  const bool above = way() == CardWay::corner;
  // Spares made before the desktop's rule changed its answer go.
  for (std::unique_ptr<QuickAccessPanel>& spare : spare_)
    if (spare->keptAbove() != above) spare.release()->deleteLater();
  // Releasing a spare leaves an empty pointer in the list; these go before back() could hand one
  // out.
  std::erase(spare_, nullptr);
  if (spare_.empty()) return std::make_unique<QuickAccessPanel>(above);
  std::unique_ptr<QuickAccessPanel> panel = std::move(spare_.back());
  spare_.pop_back();
  panel->setSpare(false);
  return panel;
}

// Makes one window ahead of the first capture, so that capture doesn't wait for it. There is
// nothing to prepare when a card or a spare exists already, or when captures come as notices.
void QuickAccessController::prepareWindow() {
  if (!spare_.empty() || !cards_.empty()) return;
  if (way() == CardWay::notification) return;
  // Must ask the same question as takePanel, which throws away spares that answer it differently.
  auto panel = std::make_unique<QuickAccessPanel>(way() == CardWay::corner);
  panel->ensurePolished();
  // Asking for the id makes Qt create the native window now and not at the first show.
  panel->winId();
  putBack(std::move(panel));
}

void QuickAccessController::putBack(std::unique_ptr<QuickAccessPanel> panel) {
  // Its card goes later: the window may be inside one of its buttons'
  // handlers.
  panel->setSpare(true);
  // As many as a screen has slots is plenty; the rest go.
  if (spare_.size() < maxSpare) spare_.push_back(std::move(panel));
  else panel.release()->deleteLater();
}

// The fade belongs to the panel as its child, so it ends with it if the panel is deleted midway.
void QuickAccessController::reveal(QuickAccessPanel* panel) {
  if (desktop_.reduceMotion) {
    panel->setWindowOpacity(1);
    return;
  }
  auto* fade = new QPropertyAnimation(panel, "windowOpacity", panel);
  fade->setDuration(fadeMilliseconds);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Gives the windowed cards their slots in order, newest first. With animated set, windows already
// on screen slide to their new places; the one passed as newest is put there directly. Before any
// display is known it does nothing.
void QuickAccessController::layout(bool animated, QuickAccessPanel* newest) {
  if (!screen_) return;
  Rect area = desktop_.visibleFrame(*screen_);
  // Notices are the desktop's to place.
  std::vector<Card*> windowed;
  // These pointers lead into cards_, so nothing in the loop below may add or remove a card.
  for (Card& card : cards_)
    if (!card.notice) windowed.push_back(&card);
  std::vector<Rect> slots = QuickAccessLayout::frames(
      int(windowed.size()), area, uses_.state.preferences().quickAccessCorner, cardSize, margin, spacing);
  Rect primary = uses_.screen.primaryScreenRect();
  for (std::size_t i = 0; i < windowed.size(); ++i) {
    Card& card = *windowed[i];
    // With three slots and five windowed cards, the two oldest end up here. They stay in cards_
    // and keep their timers.
    if (i >= slots.size()) {
      // No room: still timing out, but its window and picture are let go,
      // so that captures piling up don't pile up memory; they come back
      // with a slot.
      if (card.panel) putBack(std::move(card.panel));
      card.item.thumbnail.reset();
      continue;
    }
    QRect frame = ScreenPlacement::screenRect(slots[i], primary);
    if (!card.panel) {
      // The card has a slot again after going without. It is filled and placed before it shows, so
      // it doesn't appear empty or in the wrong spot.
      card.panel = takePanel();
      render(card.item.id);
      if (!keptByDesktop(*card.panel, frame)) card.panel->move(frame.topLeft());
      card.panel->show();
      // The picture was dropped along with the window. Until it has been read again the card shows
      // a symbol in its place.
      if (!card.item.thumbnail) readThumbnail(card.item.id);
      continue;
    }
    QuickAccessPanel* panel = card.panel.get();
    if (keptByDesktop(*panel, frame)) continue;
    // A window that isn't on screen has no visible starting point, so it goes straight to its
    // slot.
    if (animated && !desktop_.reduceMotion && panel != newest && panel->isVisible()) {
      // No start value is set, so the slide begins wherever the window is now, even partway
      // through an earlier one.
      auto* slide = new QPropertyAnimation(panel, "pos", panel);
      slide->setDuration(slideMilliseconds);
      slide->setEndValue(frame.topLeft());
      slide->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
      panel->move(frame.topLeft());
    }
  }
}

// True means the desktop has taken over the placing, and the caller must then not move the window
// itself.
bool QuickAccessController::keptByDesktop(QuickAccessPanel& panel, const QRect& frame) {
  if (!desktop_.keepInPlace || way() != CardWay::corner) return false;
  // windowHandle gives null until a native window exists, and asking for the id creates it.
  panel.winId();
  QWindow* window = panel.windowHandle();
  return window != nullptr && desktop_.keepInPlace(*window, frame, uses_.state.preferences().quickAccessCorner);
}

void QuickAccessController::restartTimer(const Uuid& id) {
  Card* card = find(id);
  if (card == nullptr) return;
  // The old countdown goes first, so a card that is hovered or has the setting off is left with
  // none running.
  card->timer.reset();
  std::int64_t seconds = uses_.state.preferences().quickAccessAutoDismiss;
  // A setting below 1 means cards don't leave by themselves. While the pointer is on the card it
  // waits too, and hover calls this again when the pointer leaves.
  if (seconds < 1 || card->hovering) return;
  card->timer = std::make_unique<QTimer>();
  card->timer->setSingleShot(true);
  // Capped at a day, 86,400 seconds, which is 86,400,000 milliseconds and fits an int. Without the
  // cap a setting of 3,000,000 seconds would overflow it.
  card->timer->setInterval(int(std::min<std::int64_t>(seconds, 24 * 3600)) * 1000);
  QPointer<QuickAccessController> self(this);
  connect(card->timer.get(), &QTimer::timeout, this, [self, id] {
    if (self) self->autoDismiss(id);
  });
  card->timer->start();
}

void QuickAccessController::autoDismiss(const Uuid& id) {
  Card* card = find(id);
  if (card == nullptr) return;
  card->timer.reset();
  if (!card->item.isSaved) {
    std::optional<CaptureItem> saved = uses_.capture.save(card->item);
    // The save said why it failed; the card and its held file stay, so
    // nothing is lost by waiting.
    if (!saved) return;
    // The card must hold the saved item before dismiss runs, which would otherwise treat the
    // capture as unsaved and give up its file.
    update(*saved);
  }
  dismiss(id);
}

void QuickAccessController::hover(const Uuid& id, bool entered) {
  Card* card = find(id);
  if (card == nullptr) return;
  card->hovering = entered;
  // Entering stops the countdown, and leaving starts it again from its full length, not from what
  // was left.
  if (entered) card->timer.reset();
  else restartTimer(id);
  tellPalette();
}

// Reports whether any card is hovered, not which one, so moving from one card to another can still
// count as hovering.
void QuickAccessController::tellPalette() {
  if (!services.hoverChanged) return;
  bool any = std::any_of(cards_.begin(), cards_.end(), [](const Card& c) { return c.hovering; });
  services.hoverChanged(any);
}

void QuickAccessController::dismiss(const Uuid& id) {
  auto it = std::find_if(cards_.begin(), cards_.end(), [&](const Card& c) { return c.item.id == id; });
  if (it == cards_.end()) return;
  // Taken out of the list before anything else happens. If closing the notice reports back as a
  // dismissal, find no longer sees the card and the second round ends there.
  Card card = std::move(*it);
  cards_.erase(it);
  card.timer.reset();
  if (card.noticeID != 0 && desktop_.notifications != nullptr) desktop_.notifications->close(card.noticeID);
  if (card.panel) putBack(std::move(card.panel));
  // A held file the clipboard offers stays until the clipboard moves on.
  bool lent = std::any_of(lent_.begin(), lent_.end(), [&](const CaptureItem& i) { return i.url == card.item.url; });
  // Catches a held file that the clipboard names although copyToClipboard didn't lend it, such as
  // one put there some other way.
  if (!lent && !card.item.isSaved && desktop_.clipboardNames && desktop_.clipboardNames(card.item.url)) {
    lent_.push_back(card.item);
    lent = true;
  }
  if (!lent) uses_.capture.discardIfHeld(card.item);
  // The remaining cards slide up, and one that had no slot may now get its window and picture
  // back.
  layout(true, nullptr);
  // The card may have been the hovered one, and its flag went with it.
  tellPalette();
}

std::optional<CaptureItem> QuickAccessController::hoveredItem() const {
  for (const Card& card : cards_)
    if (card.hovering) return card.item;
  return std::nullopt;
}

std::optional<CaptureItem> QuickAccessController::item(const Uuid& id) const {
  const Card* card = find(id);
  if (card == nullptr) return std::nullopt;
  return card->item;
}

// The card is found by the item's own id, so a changed item has to keep it. A card without a
// window takes the new item and draws nothing.
void QuickAccessController::update(const CaptureItem& item) {
  Card* card = find(item.id);
  if (card == nullptr) return;
  card->item = item;
  render(item.id);
}

void QuickAccessController::render(const Uuid& id) {
  Card* card = find(id);
  if (card == nullptr || !card->panel) return;
  // A new view each time rather than a changed one, so that buttons, hint and callbacks all match
  // the item as it is now.
  card->panel->setContent(new QuickAccessCardView(card->item, uses_.state, actionsFor(card->item)));
}

void QuickAccessController::readThumbnail(const Uuid& id) {
  const Card* card = find(id);
  if (card == nullptr) return;
  // The reading part works on copies of the path, kind and size and touches no card. The second
  // part looks the card up again, since it may have gone while the file was being read.
  Background::run(
      Background::pool(), this,
      [file = card->item.url, screenshot = card->item.kind == CaptureKind::screenshot,
       pixels = thumbnailPixels(card->item.scale)] {
        return screenshot ? ImageCompositing::thumbnail(file, pixels) : RecordingService::videoThumbnail(file);
      },
      [this, id](std::optional<QImage> thumbnail) {
        Card* card = find(id);
        // Gone again, or drawn meanwhile: nothing to do.
        if (card == nullptr || !card->panel || card->item.thumbnail || !thumbnail) return;
        card->item.thumbnail = std::move(thumbnail);
        render(id);
      });
}

// Gives the callbacks for one card and leaves empty those it can't offer, which is what hides
// their buttons. The service pointers caught here must stay valid as long as a view holds the
// callbacks.
QuickAccessCardView::Actions QuickAccessController::actionsFor(const CaptureItem& item) {
  QPointer<QuickAccessController> self(this);
  Uuid id = item.id;
  // Each callback acts on the card's item as it is when it runs.
  auto on = [self, id](void (QuickAccessController::*action)(const Uuid&)) {
    return std::function<void()>([self, id, action] {
      if (self) (self.data()->*action)(id);
    });
  };
  // Looks up the path when it runs, so an action after an update gets the file the card has then.
  // If the card has gone, nothing runs.
  auto onFile = [self, id](std::function<void(const std::filesystem::path&)> run) {
    return std::function<void()>([self, id, run] {
      if (!self) return;
      if (auto current = self->item(id)) run(current->url);
    });
  };
  const CapturePreferences& settings = uses_.state.preferences();
  const ActionPreferences& switches = settings.actions;
  bool screenshot = item.kind == CaptureKind::screenshot;
  CaptureAI* ai = services.ai;
  auto canRun = [ai](AIFeature feature) { return ai != nullptr && ai->canRun(feature); };

  QuickAccessCardView::Actions a;
  a.copy = on(&QuickAccessController::copy);
  a.save = on(&QuickAccessController::save);
  // There is another reveal, which takes a panel; the parameter type of the helper picks the one
  // that takes an id.
  a.reveal = on(&QuickAccessController::reveal);
  if (uses_.windows.editor != nullptr) a.edit = on(&QuickAccessController::edit);
  // Set for screenshots as well, since the view hides the GIF button by the capture's kind.
  if (services.recordings != nullptr) a.gif = on(&QuickAccessController::gif);
  if (services.pins != nullptr) a.pin = on(&QuickAccessController::pin);
  a.dismiss = on(&QuickAccessController::dismiss);
  a.hover = [self, id](bool entered) {
    if (self) self->hover(id, entered);
  };
  if (screenshot && canRun(AIFeature::copyText) && switches.isOn(ActionID::copyText))
    a.copyText = onFile([ai](const std::filesystem::path& f) { ai->copyText(f); });
  if (screenshot && canRun(AIFeature::translate) && switches.isOn(ActionID::translate))
    a.translate = onFile([ai](const std::filesystem::path& f) { ai->translate(f); });
  if (!screenshot && canRun(AIFeature::captions) && switches.isOn(ActionID::copyTranscript))
    a.copyTranscript = on(&QuickAccessController::copyTranscript);
  // Giving nothing makes the card drag the capture's own file. dragData below is asked before this
  // one and falls through to it in the same way.
  a.dragProvider = [self, id]() -> std::optional<std::filesystem::path> {
    if (!self || self->services.ai == nullptr) return std::nullopt;
    auto current = self->item(id);
    if (!current) return std::nullopt;
    return self->services.ai->dragFile(*current);
  };
  a.dragData = [self, id]() -> QMimeData* {
    if (!self || self->services.ai == nullptr) return nullptr;
    auto current = self->item(id);
    return current ? self->services.ai->dragData(*current) : nullptr;
  };
  if (screenshot && services.agents != nullptr && switches.isOn(ActionID::sendToAgent))
    a.sendToAgent = [self, id](std::optional<Uuid> destination) {
      if (self) self->sendToAgent(id, destination);
    };
  // Needs the feature's own setting, a service that can answer and the action's switch, all three.
  if (screenshot && settings.ai.askAI && ai != nullptr && ai->canAsk() && switches.isOn(ActionID::askAI))
    a.askAI = onFile([ai](const std::filesystem::path& f) { ai->askAI(f); });
  if (services.showHistory) a.history = services.showHistory;
  if (services.compress && switches.isOn(ActionID::compress))
    a.compress = [self, id] {
      if (!self || !self->services.compress) return;
      if (auto current = self->item(id)) self->services.compress(*current);
    };
  RecordingTools* recordings = services.recordings;
  // Offered only when this recording has steps; the callback stays bound to the file that was
  // asked about.
  if (!screenshot && recordings != nullptr && switches.isOn(ActionID::reproSteps) &&
      recordings->hasReproSteps(item.url)) {
    std::filesystem::path file = item.url;
    a.reproSteps = [recordings, file] { recordings->showReproSteps(file); };
  }
  if (screenshot && services.beautify != nullptr && settings.beautify.enabled && switches.isOn(ActionID::beautify)) {
    BeautifyOpener* beautify = services.beautify;
    std::function<void()> beep = desktop_.beep;
    a.beautify = onFile([beautify, beep](const std::filesystem::path& f) {
      // Loaded at the click and not when the card is drawn, so a file that has become unreadable
      // shows up here and gets a beep.
      auto image = ImageExporter::load(f);
      if (!image) {
        if (beep) beep();
        return;
      }
      beautify->show(*image, BackingScale::of(*image), stem(f));
    });
  }
  if (recordings != nullptr)
    a.gifPreset = [self, id, recordings](GIFPreset preset) {
      if (!self) return;
      if (auto current = self->item(id)) recordings->saveGIF(current->url, preset);
    };
  if (!screenshot && recordings != nullptr && switches.isOn(ActionID::exportRecording))
    a.exportRecording = onFile([recordings](const std::filesystem::path& f) { recordings->exportRecording(f); });
  if (!screenshot && recordings != nullptr && settings.recording.trimBeforeSaving &&
      switches.isOn(ActionID::trimRecording))
    a.trim = onFile([recordings](const std::filesystem::path& f) { recordings->trim(f); });
  return a;
}

void QuickAccessController::copyToClipboard(const CaptureItem& item) {
  uses_.capture.copy(item);
  // The clipboard names a held file by its path: it stays until the
  // clipboard moves on or the program ends.
  if (item.isSaved) return;
  // Compared by path, not id: a redacted copy has the capture's id but a file of its own. Copying
  // the same file twice lends it once.
  bool known = std::any_of(lent_.begin(), lent_.end(), [&](const CaptureItem& i) { return i.url == item.url; });
  if (!known) lent_.push_back(item);
}

void QuickAccessController::copy(const Uuid& id) {
  auto current = item(id);
  if (!current) return;
  if (current->kind == CaptureKind::screenshot && services.ai != nullptr &&
      services.ai->canRun(AIFeature::autoRedact)) {
    QPointer<QuickAccessController> self(this);
    CaptureItem original = *current;
    // The card stays until the file is ready, then goes. Only the path is replaced, so the copy
    // keeps the original's id and saved state, and an unsaved one is lent like any other.
    services.ai->fileToShare(original, [self, original](std::filesystem::path file) {
      if (!self) return;
      CaptureItem shared = original;
      shared.url = file;
      self->copyToClipboard(shared);
      self->dismiss(original.id);
    });
    return;
  }
  // Copy first, then dismiss: the copy puts an unsaved file into lent_, where dismiss finds it and
  // leaves it alone. The other way round the file could be gone before the clipboard had it.
  copyToClipboard(*current);
  dismiss(id);
}

// Gives up lent files that neither the clipboard nor a card needs any longer. One kept for its
// card survives that card's dismissal too and is looked at again at the next change.
void QuickAccessController::clipboardChanged() {
  std::vector<CaptureItem> released;
  auto stillNamed = [this](const CaptureItem& item) {
    return desktop_.clipboardNames && desktop_.clipboardNames(item.url);
  };
  for (auto it = lent_.begin(); it != lent_.end();) {
    // A card still showing the capture keeps it too.
    if (stillNamed(*it) || find(it->id) != nullptr) {
      ++it;
      continue;
    }
    // Collected first and given up after the loop, so lent_ isn't in the middle of being walked
    // when those calls run.
    released.push_back(*it);
    it = lent_.erase(it);
  }
  for (const CaptureItem& item : released) uses_.capture.discardIfHeld(item);
}

void QuickAccessController::save(const Uuid& id) {
  auto current = item(id);
  if (!current) return;
  QPointer<QuickAccessController> self(this);
  // Shared by the direct path and the one through redaction. On success the card stays with its
  // saved item and a fresh countdown; on failure it is left as it was.
  auto finish = [self, id](const CaptureItem& item) {
    if (!self) return;
    std::optional<CaptureItem> saved = self->uses_.capture.save(item);
    if (!saved) return;
    self->update(*saved);
    self->restartTimer(id);
  };
  // Redaction comes before the first save only. A capture that is already saved goes straight on.
  if (current->kind == CaptureKind::screenshot && !current->isSaved && services.ai != nullptr &&
      services.ai->canRun(AIFeature::autoRedact)) {
    CaptureItem original = *current;
    services.ai->redactBeforeSaving(original, [finish, original] { finish(original); });
    return;
  }
  finish(*current);
}

void QuickAccessController::reveal(const Uuid& id) {
  auto current = item(id);
  if (current && desktop_.reveal) desktop_.reveal(current->url);
}

void QuickAccessController::openUnsaved(const CaptureItem& item) {
  EditorOpener* editor = uses_.windows.editor;
  if (editor == nullptr) return;
  auto image = ImageExporter::load(item.url);
  if (!image) return;
  // A new document with no file and no history entry behind it: the held
  // file goes with the card, so closing the editor must ask to save.
  editor->openUnsaved(*image, item.scale, stem(item.url));
}

// Tries to save first, so the editor opens on a saved capture; if that fails, the picture opens as
// an unsaved document. Either way the card then goes.
void QuickAccessController::edit(const Uuid& id) {
  auto current = item(id);
  if (!current) return;
  CaptureItem editing = *current;
  if (!editing.isSaved) {
    if (auto saved = uses_.capture.save(editing)) editing = *saved;
  }
  if (editing.isSaved) uses_.capture.edit(editing);
  else openUnsaved(editing);
  // Looked up anew, because saving or opening the editor may have removed the card or moved it in
  // the list.
  Card* card = find(id);
  if (card == nullptr) return;
  card->timer.reset();
  // dismiss decides from this item whether the file may go: saved, it stays; still held, it is
  // given up, the editor having been handed the loaded picture.
  card->item = editing;
  dismiss(id);
}

void QuickAccessController::gif(const Uuid& id) {
  auto current = item(id);
  // The kind is checked here too, since perform can reach this without going through the view that
  // hides the button.
  if (!current || current->kind != CaptureKind::recording || services.recordings == nullptr) return;
  services.recordings->saveGIF(current->url, uses_.state.preferences().recording.gifPreset);
}

void QuickAccessController::pin(const Uuid& id) {
  auto current = item(id);
  if (!current || current->kind != CaptureKind::screenshot || services.pins == nullptr) return;
  auto image = ImageExporter::load(current->url);
  if (!image) return;
  // The pin gets the loaded picture rather than the path, so it doesn't depend on the file once
  // the card is gone.
  services.pins->pin(*image, current->scale, stem(current->url));
}

void QuickAccessController::copyTranscript(const Uuid& id) {
  auto current = item(id);
  if (current && services.ai != nullptr) services.ai->copyTranscript(current->url);
}

void QuickAccessController::sendToAgent(const Uuid& id, const std::optional<Uuid>& destination) {
  auto current = item(id);
  if (!current || services.agents == nullptr) return;
  AgentSending* agents = services.agents;
  CaptureItem capture = *current;
  // Takes the shared file and the capture's own path side by side, as the two differ when a
  // redacted copy is sent. It holds copies, because the answer may come after the card has gone.
  auto send = [agents, capture, destination](const std::filesystem::path& file) {
    // The shared file is already redacted when redaction can run.
    agents->send(file, capture.scale, capture.url, false, destination);
  };
  if (services.ai != nullptr) services.ai->fileToShare(capture, send);
  else send(capture.url);
}

// Runs an action by its name, for callers other than the card's buttons. True means the card
// exists and the action is known here, not that it succeeded: Copy Text without the service does
// nothing and still gives true.
bool QuickAccessController::perform(const ActionID& action, const Uuid& id, const std::optional<Uuid>& destination) {
  auto current = item(id);
  if (!current) return false;
  CaptureAI* ai = services.ai;
  std::filesystem::path file = current->url;
  if (action == ActionID::copy) copy(id);
  else if (action == ActionID::save) save(id);
  else if (action == ActionID::showInFinder) reveal(id);
  else if (action == ActionID::edit) edit(id);
  else if (action == ActionID::pin) pin(id);
  else if (action == ActionID::saveGIF) gif(id);
  else if (action == ActionID::copyText) {
    if (ai != nullptr) ai->copyText(file);
  } else if (action == ActionID::translate) {
    if (ai != nullptr) ai->translate(file);
  } else if (action == ActionID::copyTranscript) copyTranscript(id);
  else if (action == ActionID::askAI) {
    if (ai != nullptr) ai->askAI(file);
  } else if (action == ActionID::sendToAgent || action == ActionID::sendToDestination) sendToAgent(id, destination);
  else if (action == ActionID::close) dismiss(id);
  else return false;
  return true;
}

std::vector<CaptureItem> QuickAccessController::items() const {
  std::vector<CaptureItem> out;
  for (const Card& card : cards_) out.push_back(card.item);
  return out;
}

std::vector<QuickAccessPanel*> QuickAccessController::panels() const {
  std::vector<QuickAccessPanel*> out;
  // Cards shown as notices and cards without a slot have no window, so this list can be shorter
  // than items().
  for (const Card& card : cards_)
    if (card.panel) out.push_back(card.panel.get());
  return out;
}

QuickAccessPanel* QuickAccessController::panel(const Uuid& id) const {
  const Card* card = find(id);
  return card == nullptr ? nullptr : card->panel.get();
}

QuickAccessCardView* QuickAccessController::view(const Uuid& id) const {
  QuickAccessPanel* p = panel(id);
  // Null as well when the window holds some other kind of content, or none.
  return p == nullptr ? nullptr : qobject_cast<QuickAccessCardView*>(p->content());
}

// False for an unknown card, for a hovered one and when cards are set not to leave by themselves.
bool QuickAccessController::timerRunning(const Uuid& id) const {
  const Card* card = find(id);
  return card != nullptr && card->timer && card->timer->isActive();
}

}  // namespace pictrove
