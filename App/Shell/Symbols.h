#pragma once
// The one place the application's windows get their icons from. Controls name
// an icon by its system symbol name ("doc.on.clipboard", "scroll"); the table
// turns the name into the desktop theme's icon of the matching freedesktop
// name, or into Pictrove's own drawing where the theme has none, so an icon
// is never missing. Monochrome icons take the palette's ink colour when they
// are drawn, so they follow a light or dark palette.
#include <chrono>
#include <optional>
#include <span>
#include <string_view>

#include <QColor>
#include <QIcon>
#include <QString>

class QAbstractButton;
class QAction;
class QObject;

namespace pictrove::Symbols {

struct Entry {
  std::string_view symbol;
  // The freedesktop icon name, tried in the desktop's theme and in the
  // fallback theme; empty where no standard name fits.
  std::string_view themeName;
  // Our own drawing in the resources (":/symbols/<name>.svg"); empty where
  // the fallback theme always has the icon.
  std::string_view drawing;
};

// Every symbol name the windows use, in name order.
std::span<const Entry> table();
// The entry of a symbol name; nothing for a name the table doesn't know.
const Entry* find(std::string_view symbol);

// The icon theme Debian installs with Pictrove, asked where the desktop's theme has no icon.
inline constexpr const char* fallbackTheme = "Adwaita";
// Makes the desktop's theme and the fallback theme reachable. Once, before a window shows.
void installThemes();
// Looks every symbol up in the theme a little at a time, starting a while
// after the start, while `context` lives; a window opened later then draws
// its icons without searching the theme's folders.
void lookUpWhileIdle(QObject* context);
inline constexpr std::chrono::milliseconds idleLookupStart{3000}, idleLookupGap{30};

// The icon of a symbol name, drawn in the palette's ink colour when it is a
// monochrome one, or in `color` when one is given. Null for a name the table
// doesn't know.
QIcon icon(std::string_view symbol, std::optional<QColor> color = std::nullopt);
// Whether an icon came from our own drawings rather than a theme.
bool isOwnDrawing(std::string_view symbol);

// Gives a control its symbol's icon and its title as the accessible name;
// the tooltip is the help text, else the title, with the shortcut's label
// ("Ctrl+Shift+4") in parentheses when there is one. The symbol name stays
// on the control as its "symbol" property.
void apply(QAbstractButton& button, std::string_view symbol, const QString& title, const QString& help = {},
           const QString& shortcut = {}, std::optional<QColor> color = std::nullopt);
void apply(QAction& action, std::string_view symbol, std::optional<QColor> color = std::nullopt);

// "Title (Shortcut)", or the title alone without a shortcut.
QString tooltip(const QString& title, const QString& shortcut);

}  // namespace pictrove::Symbols
