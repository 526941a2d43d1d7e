/*
 * Turns symbol names into icons through a sorted constant table. An icon made here holds only a
 * pointer to its table entry; when it is drawn or measured, it asks a cache with one slot for each
 * entry, which searches the theme on a miss and is emptied when the theme's name changes.
 * Single-coloured sources are then used as a stencil and filled with a colour picked at that
 * moment, while full-colour theme icons pass through untouched. The theme search paths must be set
 * before the first lookup, since a miss is cached as well.
 */
#include "App/Shell/Symbols.h"

#include <algorithm>
#include <array>
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QTimer>

#include "App/Shell/MakerPalette.h"

namespace pictrove::Symbols {

namespace {

// Sorted by symbol name; the table test keeps it so.
constexpr std::array entries{
    Entry{"1.circle", "draw-number", "counter"},
    Entry{"arrow.clockwise.circle", "view-refresh", ""},
    Entry{"arrow.counterclockwise", "object-rotate-left", ""},
    Entry{"arrow.down", "go-down", ""},
    Entry{"arrow.down.circle", "go-bottom", ""},
    Entry{"arrow.down.right.and.arrow.up.left", "view-restore", ""},
    Entry{"arrow.left", "go-previous", ""},
    Entry{"arrow.left.arrow.right", "object-flip-horizontal", ""},
    Entry{"arrow.right", "go-next", ""},
    Entry{"arrow.triangle.2.circlepath", "emblem-synchronizing", ""},
    Entry{"arrow.up", "go-up", ""},
    Entry{"arrow.up.right", "draw-arrow", "arrow"},
    Entry{"arrow.uturn.backward", "edit-undo", ""},
    Entry{"arrow.uturn.forward", "edit-redo", ""},
    Entry{"bell.slash", "notifications-disabled", ""},
    Entry{"bubble.left.and.text.bubble.right", "chat-message-new", ""},
    Entry{"camera.viewfinder", "camera-photo", ""},
    Entry{"captions.bubble", "media-view-subtitles", ""},
    Entry{"checkerboard.rectangle", "draw-censor", "redact"},
    Entry{"checkmark.circle", "emblem-ok", ""},
    Entry{"checkmark.circle.fill", "emblem-ok", ""},
    Entry{"circle.fill", "media-record", ""},
    Entry{"clock", "document-open-recent", ""},
    Entry{"clock.arrow.circlepath", "document-open-recent", ""},
    Entry{"clock.badge.xmark", "appointment-missed", ""},
    Entry{"command", "", "command"},
    Entry{"command.square", "input-keyboard", ""},
    Entry{"crop", "transform-crop", "crop"},
    Entry{"curlybraces", "", "curlybraces"},
    Entry{"cursorarrow", "", "select"},
    Entry{"cursorarrow.click", "input-mouse", ""},
    Entry{"cursorarrow.rays", "", "cursor.rays"},
    Entry{"desktopcomputer", "computer", ""},
    Entry{"display", "video-display", ""},
    Entry{"doc.on.clipboard", "edit-paste", ""},
    Entry{"doc.on.doc", "edit-copy", ""},
    Entry{"doc.on.doc.fill", "edit-copy", ""},
    Entry{"doc.richtext", "x-office-document", ""},
    Entry{"doc.text.viewfinder", "edit-find", ""},
    Entry{"ellipsis.circle", "view-more", ""},
    Entry{"ellipsis.circle.fill", "view-more", ""},
    Entry{"exclamationmark.bubble", "dialog-error", ""},
    Entry{"exclamationmark.triangle", "dialog-warning", ""},
    Entry{"exclamationmark.triangle.fill", "dialog-warning", ""},
    Entry{"eye", "view-reveal", ""},
    Entry{"eye.fill", "view-reveal", ""},
    Entry{"eye.slash", "view-conceal", ""},
    Entry{"eye.trianglebadge.exclamationmark", "view-reveal", ""},
    Entry{"eyedropper", "color-picker", "eyedropper"},
    Entry{"eyedropper.halffull", "color-picker", "eyedropper"},
    Entry{"film", "video-x-generic", ""},
    Entry{"folder", "folder", ""},
    Entry{"folder.badge.gearshape", "folder", ""},
    Entry{"gearshape", "preferences-system", ""},
    Entry{"highlighter", "draw-highlight", "highlighter"},
    Entry{"icloud", "folder-remote", ""},
    Entry{"keyboard", "input-keyboard", ""},
    Entry{"lineweight", "", "lineweight"},
    Entry{"list.bullet.clipboard", "view-list-bullet", ""},
    Entry{"list.number", "view-list-ordered", ""},
    Entry{"lock.laptopcomputer", "changes-prevent", ""},
    Entry{"macwindow", "", "macwindow"},
    Entry{"magnifyingglass", "system-search", ""},
    Entry{"menubar.rectangle", "focus-top-bar", ""},
    Entry{"music.note", "audio-x-generic", ""},
    Entry{"opticaldisc", "media-optical", ""},
    Entry{"opticaldisc.fill", "media-optical-cd", ""},
    Entry{"paperplane", "document-send", ""},
    Entry{"paperplane.circle", "mail-send", ""},
    Entry{"pause.circle", "media-playback-pause", ""},
    Entry{"pause.fill", "media-playback-pause", ""},
    Entry{"pencil.tip.crop.circle", "document-edit", ""},
    Entry{"photo", "image-x-generic", ""},
    Entry{"photo.on.rectangle.angled", "insert-image", ""},
    Entry{"photo.stack", "emblem-photos", ""},
    Entry{"pin", "view-pin", ""},
    Entry{"play.circle", "media-playback-start", ""},
    Entry{"play.circle.fill", "media-playback-start", ""},
    Entry{"play.fill", "media-playback-start", ""},
    Entry{"play.rectangle", "media-playback-start", ""},
    Entry{"power", "system-shutdown", ""},
    Entry{"questionmark.circle", "dialog-question", ""},
    Entry{"record.circle", "media-record", ""},
    Entry{"record.circle.fill", "media-record", ""},
    Entry{"rectangle", "draw-rectangle", "rectangle"},
    Entry{"rectangle.bottomhalf.inset.filled", "view-dual", ""},
    Entry{"rectangle.dashed", "select-rectangular", "rectangle.dashed"},
    Entry{"rectangle.portrait.and.arrow.right", "application-exit", ""},
    Entry{"rectangle.split.2x1", "view-dual", ""},
    Entry{"rectangle.topthird.inset.filled", "focus-top-bar", ""},
    Entry{"ruler", "measure", "ruler"},
    Entry{"scissors", "edit-cut", ""},
    Entry{"scroll", "view-continuous", ""},
    Entry{"slider.horizontal.3", "", "sliders"},
    Entry{"sparkles", "", "sparkles"},
    Entry{"square.and.arrow.down", "document-save", ""},
    Entry{"square.and.arrow.down.on.square", "document-open", ""},
    Entry{"square.and.arrow.up.on.square", "send-to", ""},
    Entry{"square.fill", "", "square.fill"},
    Entry{"stop.circle", "media-playback-stop", ""},
    Entry{"stop.circle.fill", "media-playback-stop", ""},
    Entry{"stop.fill", "media-playback-stop", ""},
    Entry{"switch.2", "preferences-other", ""},
    Entry{"terminal", "utilities-terminal", ""},
    Entry{"text.badge.xmark", "edit-clear", ""},
    Entry{"text.below.photo", "edit-paste", ""},
    Entry{"text.viewfinder", "", "text.viewfinder"},
    Entry{"textformat", "draw-text", "text"},
    Entry{"timer", "alarm", ""},
    Entry{"translate", "", "translate"},
    Entry{"trash", "user-trash", ""},
    Entry{"tray.and.arrow.down.fill", "folder-download", ""},
    Entry{"wand.and.stars", "", "wand"},
    Entry{"web.camera", "camera-web", ""},
    Entry{"xmark", "window-close", ""},
    Entry{"xmark.circle", "window-close", ""},
    Entry{"xmark.circle.fill", "window-close", ""},
};

// The length is passed along because a string_view need not end in a null character.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// What a lookup found. `monochrome` stays true for symbolic theme icons and our own drawings,
// which are tinted; only a theme's ordinary icon turns it off and keeps its own colours.
struct Source {
  QIcon icon;
  bool monochrome = true;
};

// The desktop theme's icon for `entry`, its symbolic form first, else our
// drawing; a null icon when there is neither.
Source sourceOf(const Entry& entry) {
  Source source;
  if (!entry.themeName.empty()) {
    // For "go-down" the theme is asked for "go-down-symbolic" and then for "go-down". An entry
    // without a theme name, such as "command", goes straight to its drawing.
    QString name = text(entry.themeName);
    QString symbolic = name + QStringLiteral("-symbolic");
    if (QIcon::hasThemeIcon(symbolic)) {
      source.icon = QIcon::fromTheme(symbolic);
    } else if (QIcon::hasThemeIcon(name)) {
      source.icon = QIcon::fromTheme(name);
      source.monochrome = false;
    }
  }
  // The drawing is a last resort: it is used only when the theme gave nothing, even for entries
  // that have both names.
  if (source.icon.isNull() && !entry.drawing.empty())
    source.icon = QIcon(QStringLiteral(":/symbols/") + text(entry.drawing) + QStringLiteral(".svg"));
  return source;
}

// What the theme has for `entry`, looked up once; GUI thread.
const Source& known(const Entry& entry);

// Draws its source icon; a monochrome one in one colour, chosen from the
// palette when it is drawn, so the icon follows a light or dark palette.
// The theme is searched when the icon is first drawn or measured, not when
// it is made: a menu of twenty icons built at start took longer than the
// rest of the start together.
class SymbolEngine final : public QIconEngine {
 public:
  SymbolEngine(QString name, const Entry& entry, std::optional<QColor> color)
      : name_(std::move(name)), entry_(&entry), color_(color) {}

  // Passes the target's pixel ratio on, so the icon is rendered sharp on a high-density screen; a
  // painter without a device counts as ratio 1.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    const Source& from = source();
    // A full-colour icon gets the mode as it is, so the source itself decides how it looks when
    // disabled or selected.
    if (!from.monochrome) return from.icon.pixmap(size, scale, mode, state);
    // The shape is always fetched in Normal mode, because the mode is expressed by the fill colour
    // below; fetching a disabled shape would dim it twice.
    QPixmap shape = from.icon.pixmap(size, scale, QIcon::Normal, state);
    // A symbol that neither the theme nor the drawings could supply ends here, before a painter is
    // opened on an empty image.
    if (shape.isNull()) return shape;
    QImage image = shape.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // SourceIn keeps the alpha of the shape and replaces its colour, so soft edges stay soft and
    // the transparent parts stay clear. The image needs an alpha channel for this, hence the
    // conversion above.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour(mode));
    painter.end();
    QPixmap tinted = QPixmap::fromImage(std::move(image));
    // Keeps the tinted copy at the same logical size as the shape it came from.
    tinted.setDevicePixelRatio(shape.devicePixelRatio());
    return tinted;
  }

  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return source().icon.actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return source().icon.availableSizes(mode, state);
  }
  // Asking whether the icon is null needs the source too, so it can set off the theme search that
  // making the icon put off.
  bool isNull() override { return source().icon.isNull(); }
  QString iconName() override { return name_; }
  QString key() const override { return QStringLiteral("PictroveSymbol"); }
  // The copy shares the table entry, which lives as long as the program, and so the cached source
  // as well.
  QIconEngine* clone() const override { return new SymbolEngine(*this); }

 private:
  // A selected icon takes the palette's highlighted text colour unless it was given a colour of
  // its own, which it keeps. Disabled multiplies the alpha rather than setting it: a colour at 0.5
  // is drawn at 0.2.
  QColor colour(QIcon::Mode mode) const {
    if (mode == QIcon::Selected && !color_) return QGuiApplication::palette().color(QPalette::HighlightedText);
    QColor c = color_ ? *color_ : MakerPalette::ink.current();
    if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.4f);
    return c;
  }

  // Asked anew on each use and not stored in the engine, so icons already on show pick up a
  // changed theme the next time they are drawn.
  const Source& source() { return known(*entry_); }

  QString name_;
  const Entry* entry_;
  std::optional<QColor> color_;
};

const Source& known(const Entry& entry) {
  // Each symbol is looked up in the theme once, not once for each of its
  // icons: a miss searches every folder of every theme, some of them
  // without a cache (the user's own), and a window of fifty icons stood
  // still for that. Looked up again once the theme changed.
  static std::array<std::optional<Source>, entries.size()> sources;
  static QString theme;
  // Comparing names on each call takes the place of a change notification. All slots are emptied
  // together, so the references handed out earlier hold only until then; use them at once and
  // don't store them.
  if (QIcon::themeName() != theme) {
    theme = QIcon::themeName();
    for (auto& source : sources) source.reset();
  }
  // The slot number is the entry's position in `entries`, worked out from its address. `entry`
  // must therefore be an element of that array, never a copy: the third element gives slot 2.
  std::optional<Source>& source = sources[std::size_t(&entry - entries.data())];
  // An empty slot means not looked up yet. A lookup that found nothing still fills the slot with a
  // null icon, so a missing symbol isn't searched for again.
  if (!source) source = sourceOf(entry);
  return *source;
}

}  // namespace

// Fills the same cache that drawing reads. If the theme changes halfway, the slots already filled
// are emptied and the walk doesn't go back; those symbols are looked up when they are next drawn.
void lookUpWhileIdle(QObject* context) {
  // One symbol a turn: none holds the event loop more than a few
  // milliseconds, and the windows opened later find them all.
  auto next = std::make_shared<std::size_t>(0);
  // `context` owns the timer, so both the delayed start and the walk end if it is destroyed first.
  // The position is held in a shared pointer because the lambda can't change a captured copy.
  auto* timer = new QTimer(context);
  timer->setInterval(idleLookupGap);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, next] {
    // The first symbol comes about 3030 ms after the call, the next about 30 ms later. One more
    // turn after the last symbol removes the timer.
    if (*next >= entries.size()) return timer->deleteLater();
    known(entries[(*next)++]);
  });
  QTimer::singleShot(idleLookupStart, timer, [timer] { timer->start(); });
}

std::span<const Entry> table() { return entries; }

// The binary search depends on the table's order; an entry out of place could make names
// impossible to find. The result points into the table itself, as the cache requires.
const Entry* find(std::string_view symbol) {
  auto it = std::lower_bound(entries.begin(), entries.end(), symbol,
                             [](const Entry& e, std::string_view s) { return e.symbol < s; });
  // The search stops at the first name not below the one asked for: "arrow" lands on
  // "arrow.clockwise.circle". Without the comparison an unknown name would get its neighbour's
  // icon.
  return it != entries.end() && it->symbol == symbol ? &*it : nullptr;
}

void installThemes() {
  // Without a desktop's platform theme Qt looks in its resources only.
  QStringList paths = QIcon::themeSearchPaths();
  QStringList bases;
  QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  // An empty variable counts the same as an unset one, here and for the data folders below.
  bases << (dataHome.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : dataHome);
  QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
  // Empty parts are dropped, as each would turn into "/icons" at the root:
  // "/opt/share::/usr/share" gives two folders, not three.
  bases << (dataDirs.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : dataDirs).split(u':', Qt::SkipEmptyParts);
  for (const QString& base : bases) {
    QString folder = base + QStringLiteral("/icons");
    if (!paths.contains(folder) && QDir(folder).exists()) paths << folder;
  }
  QString legacy = QDir::homePath() + QStringLiteral("/.icons");
  // Put in front of the others, so the person's own icons in this folder are found before the
  // system's. The rest are appended in the order of their base folders.
  if (!paths.contains(legacy) && QDir(legacy).exists()) paths.prepend(legacy);
  QIcon::setThemeSearchPaths(paths);
  // A theme the desktop has already chosen is left alone; the fallback becomes the main theme only
  // when there is none.
  if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QString::fromLatin1(fallbackTheme));
  QIcon::setFallbackThemeName(QString::fromLatin1(fallbackTheme));
}

QIcon icon(std::string_view symbol, std::optional<QColor> color) {
  const Entry* entry = find(symbol);
  // A null icon here means the table can't name any source. An entry that passes may still turn
  // out null later, when its lookup finds nothing.
  if (!entry || (entry->themeName.empty() && entry->drawing.empty())) return {};
  // The QIcon takes ownership of the engine.
  return QIcon(new SymbolEngine(text(symbol), *entry, color));
}

QString tooltip(const QString& title, const QString& shortcut) {
  return shortcut.isEmpty() ? title : title + QStringLiteral(" (") + shortcut + u')';
}

void apply(QAbstractButton& button, std::string_view symbol, const QString& title, const QString& help,
           const QString& shortcut, std::optional<QColor> color) {
  button.setIcon(icon(symbol, color));
  button.setProperty("symbol", text(symbol));
  button.setAccessibleName(title);
  // With the title "Copy", no help text and the shortcut "Ctrl+C", the tooltip reads "Copy
  // (Ctrl+C)".
  button.setToolTip(tooltip(help.isEmpty() ? title : help, shortcut));
}

// Unlike the button form, this leaves the action's text and tooltip to the caller.
void apply(QAction& action, std::string_view symbol, std::optional<QColor> color) {
  action.setIcon(icon(symbol, color));
  action.setProperty("symbol", text(symbol));
}

}  // namespace pictrove::Symbols
